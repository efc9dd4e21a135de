// The real backend's pure pieces: translating GLFW keys and choosing the full-screen mode.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/x11/x11_internal.h"

namespace {

using platform::x11::choose_video_mode;
using platform::x11::game_key_code;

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

// Only lower bounds on time: a loaded machine may always sleep longer.
TEST(MillisecondClock, CountsFromStartUpNeverBackAndSleepsToAbsoluteDeadlines) {
    platform::start_process();  // the clock's origin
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
