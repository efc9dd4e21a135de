// The real backend in full screen under Xorg with the dummy driver (modes 1024x768, the
// current one, and 800x600): the mode switch, the picture, the grabs, and the old mode back
// on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "display_compare.h"
#include "display_probe.h"
#include "platform_headless_picture.h"
#include "xserver.h"

namespace {

const std::string kProgram = PLATFORM_SCENE_PROGRAM;
const std::string kShots = PLATFORM_SHOT_DIR;
constexpr int kStartMs = 30000;

bool mode_is(xtest::XServer& x, int width, int height) {
    const xtest::ScreenMode mode = x.current_mode();
    return mode.width == width && mode.height == height;
}

class FullScreen : public ::testing::Test {
public:  // the ways out below reach in from lambdas
    FullScreen() : x(xtest::ServerOptions{xtest::ServerKind::xorg_dummy}) {}

    // Starts the scene in full screen and waits until it is shown in the 800x600 mode.
    void start() {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_TRUE(mode_is(x, 1024, 768));
        program = x.launch({kProgram, "scene", "straight", "fullscreen"});
        ASSERT_TRUE(program);
        ASSERT_TRUE(program->wait_for_stdout("presented", kStartMs)) << program->stderr_text();
        auto found = x.wait_for_window_of_pid(program->pid(), kStartMs);
        ASSERT_TRUE(found);
        window = *found;
        ASSERT_TRUE(xtest::wait_until([&] { return mode_is(x, 800, 600); }, kStartMs))
            << x.current_mode().width << "x" << x.current_mode().height;
    }

    // The window covers the 800x600 mode at (0, 0) and shows the picture 1x, pixel for pixel.
    void expect_picture_over_the_whole_mode(const std::string& shot_name) {
        auto geometry = x.geometry(window);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->x, 0);
        EXPECT_EQ(geometry->y, 0);
        EXPECT_EQ(geometry->width, 800);
        EXPECT_EQ(geometry->height, 600);
        ASSERT_TRUE(program->wait_for_stdout("steady", kStartMs));
        const xtest::RgbImage shot = x.capture_window(window);
        shot.save_png(kShots + "/" + shot_name + ".png");
        const xtest::PictureDiff diff =
            xtest::compare_picture(shot, 0, 0, headless_picture(scene::Kind::straight));
        EXPECT_EQ(diff.differing, 0) << diff.examples;
    }

    // The program ended with `code` and the screen is back at 1024x768.
    void expect_end(int code) {
        auto status = program->wait_for_exit(kStartMs);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
        EXPECT_EQ(status->code, code);
        EXPECT_TRUE(xtest::wait_until([&] { return mode_is(x, 1024, 768); }, kStartMs))
            << x.current_mode().width << "x" << x.current_mode().height;
    }

    xtest::XServer x;
    std::unique_ptr<xtest::Process> program;
    xtest::WindowId window = 0;
};

TEST_F(FullScreen, SwitchesTo800x600AndShowsThePictureWithInputGrabbed) {
    start();
    // The dummy driver offers no swap control, so frames follow the millisecond schedule.
    EXPECT_TRUE(program->wait_for_stdout("presented timer", kStartMs));
    EXPECT_NEAR(x.current_mode().refresh_hz, 60.0, 0.5);

    expect_picture_over_the_whole_mode("full_screen");

    EXPECT_TRUE(xtest::keyboard_grabbed_elsewhere(x.display_name()));
    EXPECT_TRUE(xtest::pointer_grabbed_elsewhere(x.display_name()));
    auto pointer = xtest::pointer_position(x.display_name());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->x, 400);
    EXPECT_EQ(pointer->y, 300);
}

// A desktop set to 200% changes nothing where the screen has the 800x600 mode: the switch
// and the picture are exactly those of any other desktop.
TEST_F(FullScreen, AHighDpiDesktopStillSwitchesTo800x600AndShowsThePicture1x) {
    ASSERT_TRUE(x.set_resources("Xft.dpi:\t192\n"));
    start();
    expect_picture_over_the_whole_mode("full_screen_high_dpi");
}

// Every way out puts 1024x768 back. Keys reach the program through its keyboard grab.
TEST_F(FullScreen, PreviousModeComesBackOnEveryWayOut) {
    struct Way {
        const char* name;
        std::function<void(FullScreen&)> leave;
        int status;
    };
    const Way ways[] = {
        {"Esc: terminate_program", [](FullScreen& f) { f.x.tap_key("Escape"); }, 0},
        {"Enter: return from main", [](FullScreen& f) { f.x.tap_key("Return"); }, 0},
        {"close request", [](FullScreen& f) { f.x.send_close_request(f.window); }, 0},
        {"SIGTERM", [](FullScreen& f) { kill(f.program->pid(), SIGTERM); }, 128 + SIGTERM},
        {"SIGINT", [](FullScreen& f) { kill(f.program->pid(), SIGINT); }, 128 + SIGINT},
        {"SIGHUP", [](FullScreen& f) { kill(f.program->pid(), SIGHUP); }, 128 + SIGHUP},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        start();
        if (HasFatalFailure()) return;
        way.leave(*this);
        expect_end(way.status);
        EXPECT_FALSE(xtest::keyboard_grabbed_elsewhere(x.display_name()));
    }
}

}  // namespace
