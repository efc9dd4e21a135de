// The real backend's pure pieces: translating GLFW keys, choosing the full-screen mode,
// placing the picture in a window of any size and the scale a window opens at.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/x11/x11_internal.h"

namespace {

using platform::x11::choose_video_mode;
using platform::x11::game_key_code;
using platform::x11::opening_scale;
using platform::x11::place_picture;
using platform::x11::resource_dpi;

TEST(KeyTable, TheGamesKeysGetTheirCodes) {
    struct Case {
        int glfw_key;
        int code;
    };
    const Case cases[] = {
        {GLFW_KEY_ESCAPE, 27},       {GLFW_KEY_0, 48},          {GLFW_KEY_1, 49},
        {GLFW_KEY_9, 57},            {GLFW_KEY_A, 65},          {GLFW_KEY_P, 80},
        {GLFW_KEY_Z, 90},            {GLFW_KEY_PERIOD, 190},    {GLFW_KEY_SLASH, 191},
        {GLFW_KEY_RIGHT_BRACKET, 221}, {GLFW_KEY_APOSTROPHE, 222}, {GLFW_KEY_KP_0, 96},
        {GLFW_KEY_KP_1, 97},         {GLFW_KEY_KP_9, 105},
        {GLFW_KEY_SPACE, 32},        {GLFW_KEY_RIGHT, 39},  // a replay's pause and fast play
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glfw_key);
        EXPECT_EQ(game_key_code(c.glfw_key), c.code);
    }
}

TEST(KeyTable, NoTwoKeysShareACodeAndUnknownKeysHaveNone) {
    std::set<int> seen;
    for (int k = 0; k <= GLFW_KEY_LAST; ++k) {
        const int code = game_key_code(k);
        if (code < 0) continue;
        EXPECT_LT(code, 256) << k;
        // Enter and the keypad's Enter are the one key the game could ever mean by 13.
        if (k == GLFW_KEY_KP_ENTER) continue;
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " from key " << k;
    }
    EXPECT_EQ(game_key_code(GLFW_KEY_UNKNOWN), -1);
    EXPECT_EQ(game_key_code(GLFW_KEY_WORLD_1), -1);
}

GLFWvidmode mode(int width, int height, int refresh) {
    return GLFWvidmode{width, height, 8, 8, 8, refresh};
}

TEST(VideoModeChoice, FirstMatchingRateElseFirstOfTheSizeElseNone) {
    struct Case {
        const char* name;
        std::vector<GLFWvidmode> modes;
        int expected;
    };
    const std::vector<Case> cases = {
        {"60 Hz after another rate", {mode(640, 480, 60), mode(800, 600, 75), mode(800, 600, 60)}, 2},
        {"the first of two at 60 Hz", {mode(800, 600, 60), mode(800, 600, 60)}, 0},
        {"no 60 Hz: the first 800x600", {mode(1024, 768, 60), mode(800, 600, 72), mode(800, 600, 56)}, 1},
        {"no 800x600 at all", {mode(1024, 768, 60), mode(640, 480, 60), mode(600, 800, 60)}, -1},
        {"an empty list", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_video_mode(c.modes.data(), static_cast<int>(c.modes.size()), 800, 600, 60),
                  c.expected);
    }
}

TEST(PicturePlacement, WholeScalesWhereTheyFitCentredElseScaledDownToFit) {
    struct Case {
        int fb_width, fb_height;
        int left, top, width, height;
        bool sharp;
    };
    const Case cases[] = {
        {800, 600, 0, 0, 800, 600, true},
        {1600, 1200, 0, 0, 1600, 1200, true},
        {1000, 900, 100, 150, 800, 600, true},       // 1.25 wide, 1.5 high: still 1x
        {1599, 1200, 399, 300, 800, 600, true},      // one pixel short of 2x
        {1920, 1080, 560, 240, 800, 600, true},      // 1.8 high
        {1920, 1200, 160, 0, 1600, 1200, true},
        {2560, 1600, 480, 200, 1600, 1200, true},
        {3840, 2160, 720, 180, 2400, 1800, true},
        {600, 450, 0, 0, 600, 450, false},
        {799, 600, 0, 0, 799, 599, false},           // 599.25 rounds down
        {800, 599, 0, 0, 799, 599, false},           // 798.67 rounds up
        {400, 600, 0, 150, 400, 300, false},         // narrow: bars above and below
        {1000, 300, 300, 0, 400, 300, false},        // wide: bars left and right
        {1, 1, 0, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fb_width) + "x" + std::to_string(c.fb_height));
        const auto p = place_picture(c.fb_width, c.fb_height);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.sharp, c.sharp);
    }
}

TEST(HighDpi, XftDpiReadFromTheResourceString) {
    struct Case {
        const char* resources;
        double dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 192.5\n", 192.5},
        {"*dpi: 192\n", 192},               // a wildcard reaches Xft.dpi too
        {"Xft.dpi:\tbig\n", 0},
        {"Xft.dpi:\t-192\n", 0},
        {"Xcursor.size: 48\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources != nullptr ? c.resources : "(null)");
        EXPECT_EQ(resource_dpi(c.resources), c.dpi);
    }
}

TEST(HighDpi, TwiceOnAHighDpiDesktopAsFarAsTheScreenHoldsIt) {
    struct Case {
        double dpi;
        int area_width, area_height;
        int scale;
    };
    const Case cases[] = {
        {0, 3840, 2160, 1},      // no setting
        {96, 3840, 2160, 1},
        {191, 3840, 2160, 1},
        {192, 1920, 1440, 2},
        {192, 1600, 1200, 2},
        {288, 3840, 2160, 2},    // 300%: still the 2x the game opens at
        {192, 1920, 1170, 1},    // a panel takes 30 rows: 1200 no longer fits
        {192, 1024, 768, 1},
        {192, 640, 480, 1},      // a screen smaller than the picture: never below 1x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi on " + std::to_string(c.area_width) + "x" +
                     std::to_string(c.area_height));
        EXPECT_EQ(opening_scale(c.dpi, c.area_width, c.area_height), c.scale);
    }
}

// Start-up makes the executable's directory the working directory; the test's own comes
// back afterwards, so no later test runs somewhere else.
class MillisecondClock : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::current_path(before_); }

private:
    const std::filesystem::path before_ = std::filesystem::current_path();
};

// Only lower bounds on time: a loaded machine may always sleep longer.
TEST_F(MillisecondClock, CountsFromStartUpNeverBackAndSleepsToAbsoluteDeadlines) {
    platform::start_process();  // the clock's origin
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path());
    const int start = platform::millisecond_clock();
    EXPECT_GE(start, 0);
    EXPECT_LT(start, 1000);
    int last = start;
    for (int i = 0; i < 10000; ++i) {
        const int now = platform::millisecond_clock();
        ASSERT_GE(now, last);
        last = now;
    }
    const int deadline = platform::millisecond_clock() + 40;
    platform::x11::sleep_until_ms(deadline);
    EXPECT_GE(platform::millisecond_clock(), deadline);
}

}  // namespace
