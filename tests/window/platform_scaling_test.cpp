// The picture in a window of any size under Xvfb: resized by the player, opened on a
// high-DPI desktop, and full screen on a screen without an 800x600 mode. The game still
// draws 800x600; what it shows must be that picture, whole-number scaled with every pixel an
// exact square where that fits, filtered only below 1x, centred on black, and keys must
// keep arriving whatever the size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display_compare.h"
#include "display_probe.h"
#include "platform_headless_picture.h"
#include "program_output.h"
#include "xserver.h"

namespace {

const std::string kProgram = PLATFORM_SCENE_PROGRAM;
const std::string kShots = PLATFORM_SHOT_DIR;
constexpr int kStartMs = 30000;

void save(const xtest::RgbImage& image, const std::string& name) {
    std::filesystem::create_directories(kShots);
    image.save_png(kShots + "/" + name + ".png");
}

// Where and how large the picture should be in a window, and how it is sampled.
struct Expected {
    int left, top, width, height;
    bool filtered;
};

// The difference between `shot` and the 1x picture shown as `e` says: exact squares for a
// whole-number scale, the bilinear picture for one scaled down. Filtered colours may round
// a level or two apart; a missing or misplaced pixel is far more than that.
xtest::PictureDiff compare(const xtest::RgbImage& shot, const Expected& e,
                           const std::vector<std::uint8_t>& one_x) {
    if (e.filtered) {
        return xtest::compare_filtered_picture(shot, e.left, e.top, e.width, e.height, one_x, 4);
    }
    return xtest::compare_scaled_picture(shot, e.left, e.top, e.width / 800, one_x);
}

// The straight scene on its own Xvfb screen of the given size.
class SceneOnScreen {
public:
    SceneOnScreen(int screen_width, int screen_height)
        : x(xtest::ServerOptions{xtest::ServerKind::xvfb, screen_width, screen_height}) {}

    // Starts the scene in a window or full screen and waits until it is steady.
    void start(const std::string& mode) {
        ASSERT_TRUE(x.ok()) << x.error();
        program = x.launch({kProgram, "scene", "straight", mode});
        ASSERT_TRUE(program);
        ASSERT_TRUE(program->wait_for_stdout("steady", kStartMs)) << program->stderr_text();
        auto found = x.wait_for_window_of_pid(program->pid(), kStartMs);
        ASSERT_TRUE(found);
        window = *found;
    }

    // Waits until the window shows the picture as `e` says, then checks it once more and
    // checks that the bars are black. The program presents every frame, so a resize shows
    // within a frame or two of the program seeing it.
    void expect_picture(const Expected& e, const std::vector<std::uint8_t>& one_x,
                        const std::string& name) {
        xtest::RgbImage shot;
        xtest::wait_until(
            [&] {
                shot = x.capture_window(window);
                return compare(shot, e, one_x).differing == 0;
            },
            kStartMs, 100);
        save(shot, name);
        const xtest::PictureDiff diff = compare(shot, e, one_x);
        EXPECT_EQ(diff.differing, 0) << diff.examples;
        EXPECT_EQ(xtest::lit_outside(shot, e.left, e.top, e.width, e.height), 0);
    }

    // A tap of `keysym` reaches the program as one more hit of `code`.
    void expect_key_arrives(const std::string& keysym, int code) {
        const int before = hits_of(*program, code);
        ASSERT_TRUE(x.tap_key(keysym));
        EXPECT_TRUE(xtest::wait_until([&] { return hits_of(*program, code) == before + 1; },
                                      kStartMs))
            << keysym << " did not arrive";
    }

    xtest::XServer x;
    std::unique_ptr<xtest::Process> program;
    xtest::WindowId window = 0;
};

TEST(ScaledWindow, ResizedWindowShowsThePictureScaledAndKeysKeepArriving) {
    // Xvfb has no window manager to keep a window on the screen, and pixels beyond the
    // screen's edge cannot be read: the screen holds the largest window made here.
    SceneOnScreen s(1920, 1440);
    ASSERT_NO_FATAL_FAILURE(s.start("window"));
    xtest::XServer& x = s.x;
    const xtest::WindowId window = s.window;
    auto opened = x.geometry(window);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->width, 800);
    EXPECT_EQ(opened->height, 600);
    // The 1x picture every larger one is measured against; it is the headless one.
    const xtest::RgbImage first = x.capture_window(window);
    save(first, "scaled_1x");
    ASSERT_EQ(xtest::compare_picture(first, 0, 0, headless_picture(scene::Kind::straight))
                  .differing,
              0);
    const std::vector<std::uint8_t> one_x = first.rgb;
    ASSERT_TRUE(x.focus(window));

    struct Case {
        int width, height;
        Expected picture;
        const char* keysym;
        int code;
    };
    const Case cases[] = {
        {1600, 1200, {0, 0, 1600, 1200, false}, "a", 65},     // every pixel a 2x2 square
        {1000, 900, {100, 150, 800, 600, false}, "q", 81},    // 1.25x wide: still 1x, bars
        {600, 450, {0, 0, 600, 450, true}, "z", 90},          // below 1x: all of it, filtered
        {1920, 1440, {160, 120, 1600, 1200, false}, "x", 88}, // the whole screen: 2x centred
        {400, 500, {0, 100, 400, 300, true}, "period", 190},  // narrow: bars above and below
        {800, 600, {0, 0, 800, 600, false}, "slash", 191},    // back to where it began
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        ASSERT_TRUE(x.resize(window, c.width, c.height));
        auto geometry = x.geometry(window);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->width, c.width);
        EXPECT_EQ(geometry->height, c.height);
        s.expect_picture(c.picture, one_x, "scaled_window_" + size);
        s.expect_key_arrives(c.keysym, c.code);
    }
    // Enter still ends the program the ordinary way.
    ASSERT_TRUE(x.tap_key("Return"));
    auto status = s.program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

// Xvfb's screen has one mode and no 800x600: full screen covers the screen at that mode,
// and on a 1920x1200 screen the picture at 2x fills its height with bars left and right.
TEST(ScaledFullScreen, WithoutThe800x600ModeThePictureFillsTheScreensHeight) {
    SceneOnScreen s(1920, 1200);
    ASSERT_NO_FATAL_FAILURE(s.start("fullscreen"));
    xtest::XServer& x = s.x;
    auto geometry = x.geometry(s.window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 1920);
    EXPECT_EQ(geometry->height, 1200);
    const Expected whole_height{160, 0, 1600, 1200, false};
    s.expect_picture(whole_height, headless_picture(scene::Kind::straight), "scaled_full_screen");

    // The pointer rests in the middle of the picture; keys reach the game through its grab.
    auto pointer = xtest::pointer_position(x.display_name());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->x, 960);
    EXPECT_EQ(pointer->y, 600);
    EXPECT_TRUE(xtest::keyboard_grabbed_elsewhere(x.display_name()));
    s.expect_key_arrives("a", 65);
    ASSERT_TRUE(x.tap_key("Escape"));
    auto status = s.program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

// The desktop's Xft.dpi decides the size a window opens at: 2x from 192 on, as far as the
// screen holds it. Each case has a screen of its own.
TEST(HighDpiWindow, OpensAtTwiceTheSizeOnAHighDpiDesktopWhereThatFits) {
    struct Case {
        const char* resources;
        int screen_width, screen_height;
        Expected picture;  // the window is exactly the picture
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 1920, 1440, {0, 0, 1600, 1200, false}},
        {"Xft.antialias:\t1\nXft.dpi:\t96\n", 1920, 1440, {0, 0, 800, 600, false}},
        {"Xft.dpi:\t192\n", 1024, 768, {0, 0, 800, 600, false}},  // 2x does not fit
    };
    const auto expected = headless_picture(scene::Kind::straight);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_width) + "x" + std::to_string(c.screen_height) +
                     " " + c.resources);
        SceneOnScreen s(c.screen_width, c.screen_height);
        ASSERT_TRUE(s.x.set_resources(c.resources)) << s.x.error();
        ASSERT_NO_FATAL_FAILURE(s.start("window"));
        auto geometry = s.x.geometry(s.window);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->width, c.picture.width);
        EXPECT_EQ(geometry->height, c.picture.height);
        s.expect_picture(c.picture, expected,
                         "high_dpi_" + std::to_string(c.screen_width) + "_" +
                             std::to_string(c.picture.width));
        ASSERT_TRUE(s.x.focus(s.window));
        s.expect_key_arrives("a", 65);
        s.program->stop();
    }
}

}  // namespace
