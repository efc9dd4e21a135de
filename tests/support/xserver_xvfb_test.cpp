// The X harness on Xvfb: servers, programs, windows, input, screenshots.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include <png.h>

#include "xserver.h"

namespace {

// Signal 0 sends nothing and only asks whether the pid exists, and a zombie still exists, so this
// is false only once a process has been reaped.
bool process_alive(int pid) { return kill(pid, 0) == 0; }

TEST(XServerTest, TwoServersGetTheirOwnDisplaysAndStopWithTheirObjects) {
    // Declared outside the block so the pids can still be checked after both servers' destructors
    // have run at its closing brace.
    int first_pid = -1, second_pid = -1;
    {
        xtest::XServer a;
        xtest::XServer b({.kind = xtest::ServerKind::xvfb, .width = 800, .height = 600});
        ASSERT_TRUE(a.ok()) << a.error();
        ASSERT_TRUE(b.ok()) << b.error();
        EXPECT_NE(a.display_number(), b.display_number());
        EXPECT_EQ(a.display_name(), ":" + std::to_string(a.display_number()));
        first_pid = a.pid();
        second_pid = b.pid();

        // `a` was built with default options, so 1024x768 is the default screen; `b`'s 800x600 is
        // checked through a capture of its whole root window.
        xtest::ScreenMode mode = a.current_mode();
        EXPECT_EQ(mode.width, 1024);
        EXPECT_EQ(mode.height, 768);
        xtest::RgbImage root = b.capture_root();
        EXPECT_EQ(root.width, 800);
        EXPECT_EQ(root.height, 600);
    }
    // The destructor reaped them, so the pids are gone (not merely zombies).
    EXPECT_FALSE(process_alive(first_pid));
    EXPECT_FALSE(process_alive(second_pid));
}

TEST(XServerTest, ExitStatusesAreReported) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();

    // One line to each stream and a non-zero code, so the test can tell that stdout and stderr are
    // kept apart and the exit code is passed on.
    auto five = x.launch({"sh", "-c", "echo out; echo err >&2; exit 5"});
    ASSERT_NE(five, nullptr);
    auto status = five->wait_for_exit(20000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 5);
    EXPECT_EQ(five->stdout_text(), "out\n");
    EXPECT_EQ(five->stderr_text(), "err\n");

    // A program that cannot be run still gives a process object; its failure shows as exit code
    // 127, not as a null from launch.
    auto missing = x.launch({"/nonexistent/program"});
    ASSERT_NE(missing, nullptr);
    status = missing->wait_for_exit(20000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 127);

    auto sleeper = x.launch({"sleep", "100"});
    ASSERT_NE(sleeper, nullptr);
    // 100 ms is far short of sleep's 100 seconds, so the wait must time out with no status and
    // leave the process running.
    EXPECT_FALSE(sleeper->wait_for_exit(100).has_value());
    EXPECT_TRUE(sleeper->running());
    const int pid = sleeper->pid();
    // After stop, the status shows a SIGTERM death and the pid no longer exists, so stop both
    // signals and reaps.
    sleeper->stop();
    ASSERT_TRUE(sleeper->exit_status().has_value());
    EXPECT_FALSE(sleeper->exit_status()->exited);
    EXPECT_EQ(sleeper->exit_status()->signal, SIGTERM);
    EXPECT_FALSE(process_alive(pid));
}

TEST(XServerTest, ProgramGetsDisplayWorkingDirectoryAndEnvironment) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    // The double quotes keep "hello there" one word, so the line proves the value arrived whole,
    // next to DISPLAY and the working directory.
    auto p = x.launch({"sh", "-c", "echo \"$DISPLAY $PWD $XTEST_VALUE\""}, "/tmp",
                      {{"XTEST_VALUE", "hello there"}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->wait_for_exit(20000).has_value());
    EXPECT_EQ(p->stdout_text(), x.display_name() + " /tmp hello there\n");
}

// One window of the helper client, found and driven the ways the game's tests need.
class HarnessWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        // Name, x 120, y 90, width 200, height 100 and colour 0x3366cc: the numbers the tests
        // below check.
        client = x.launch({XTEST_WINDOW_PATH, "probe window", "120", "90", "200", "100", "3366cc"});
        ASSERT_NE(client, nullptr);
        // The helper prints "ready" on its first Expose, so its window is mapped before it is
        // looked up by pid.
        ASSERT_TRUE(client->wait_for_stdout("ready", 30000)) << client->stderr_text();
        auto found = x.wait_for_window_of_pid(client->pid(), 30000);
        ASSERT_TRUE(found.has_value());
        window = *found;
    }

    xtest::XServer x;
    std::unique_ptr<xtest::Process> client;
    xtest::WindowId window = 0;
};

TEST_F(HarnessWindowTest, FindsWindowByPidAndNameWithItsGeometry) {
    EXPECT_EQ(x.find_window_by_name("probe window"), window);
    EXPECT_FALSE(x.find_window_by_name("no such window").has_value());
    // A pid far from the client's, which should match no window, so the answer is an empty list
    // rather than an error.
    EXPECT_TRUE(x.windows_of_pid(client->pid() + 100000).empty());
    EXPECT_EQ(x.window_name(window), "probe window");

    auto g = x.geometry(window);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->x, 120);
    EXPECT_EQ(g->y, 90);
    EXPECT_EQ(g->width, 200);
    EXPECT_EQ(g->height, 100);
    EXPECT_TRUE(g->viewable);
}

TEST_F(HarnessWindowTest, KeysAndClicksArriveAsTheClientSeesThem) {
    ASSERT_TRUE(x.focus(window));
    struct Case {
        const char* keysym;
        const char* reported;
    };
    // The helper looks up the unshifted keysym and prints its name, so each reported name matches
    // the keysym tapped, punctuation keys included.
    const Case cases[] = {{"a", "key a\n"}, {"Escape", "key Escape\n"}, {"1", "key 1\n"},
                          {"apostrophe", "key apostrophe\n"},
                          {"bracketright", "key bracketright\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        ASSERT_TRUE(x.tap_key(c.keysym));
        EXPECT_TRUE(client->wait_for_stdout(c.reported, 20000));
    }
    // An unknown keysym name makes tap_key fail instead of sending a key.
    EXPECT_FALSE(x.tap_key("NoSuchKeysym"));

    // The helper prints the event's window-relative position, so the click lands 10 and 20 pixels
    // inside the window's corner.
    ASSERT_TRUE(x.click_in(window, 10, 20));
    EXPECT_TRUE(client->wait_for_stdout("button 1 10 20", 20000)) << client->stdout_text();
}

TEST_F(HarnessWindowTest, CloseRequestReachesTheClient) {
    // The helper answers WM_DELETE_WINDOW by printing "close" and exiting with status 3.
    ASSERT_TRUE(x.send_close_request(window));
    auto status = client->wait_for_exit(20000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 3);
    EXPECT_NE(client->stdout_text().find("close"), std::string::npos);
    // The window goes away only once the server has seen the client disconnect, so this is waited
    // for rather than checked once.
    EXPECT_TRUE(xtest::wait_until([&] { return !x.window_exists(window); }, 20000));
    EXPECT_FALSE(x.geometry(window).has_value());
    EXPECT_FALSE(x.send_close_request(window));  // a vanished window is an error, not a crash
}

TEST_F(HarnessWindowTest, ScreenshotsShowTheWindowAndSaveAsPng) {
    const xtest::RgbImage::Pixel blue{0x33, 0x66, 0xcc};
    xtest::RgbImage shot = x.capture_window(window);
    ASSERT_EQ(shot.width, 200);
    ASSERT_EQ(shot.height, 100);
    EXPECT_EQ(shot.at(0, 0), blue);
    EXPECT_EQ(shot.at(199, 99), blue);

    xtest::RgbImage root = x.capture_root();
    // The window at (120, 90), 200 by 100, covers x 120 to 319 and y 90 to 189; 119 and 320 lie
    // one pixel outside it.
    EXPECT_EQ(root.at(120, 90), blue);
    EXPECT_EQ(root.at(319, 189), blue);
    EXPECT_NE(root.at(119, 90), blue);
    EXPECT_NE(root.at(320, 189), blue);

    const std::string path = testing::TempDir() + "xserver_test_shot.png";
    ASSERT_TRUE(shot.save_png(path));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    // PNG_FORMAT_RGB asks for three bytes a pixel, the layout of shot.rgb, so the two vectors
    // compare byte for byte.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(png.width, 200u);
    EXPECT_EQ(back, shot.rgb);
    std::filesystem::remove(path);
}

// Each frame the client draws is counted once, only while counting, and a picture knows
// which frame it shows.
TEST_F(HarnessWindowTest, FramesDrawnAreCountedAndAPictureKnowsItsFrame) {
    ASSERT_TRUE(x.focus(window));
    long frame = 0;
    // Until count_frames is called, the count and the frame reported with a capture are both -1.
    EXPECT_EQ(x.frames_drawn(window), -1) << "counted before it was asked to";
    EXPECT_FALSE(x.capture_window(window, frame).empty());
    EXPECT_EQ(frame, -1);

    // The helper's first frame is red; it comes before counting starts, so it is not counted.
    ASSERT_TRUE(x.tap_key("f"));  // drawn before counting starts
    ASSERT_TRUE(client->wait_for_stdout("frame 1\n", 20000));
    ASSERT_TRUE(x.count_frames(window));
    EXPECT_EQ(x.frames_drawn(window), 0);

    // Frames 2, 3 and 4 of the client: green, blue, red; the counter's 1, 2 and 3.
    const xtest::RgbImage::Pixel colours[] = {{0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(x.tap_key("f"));
        // The helper prints "frame N" only after XSync, so the server already has the fill when
        // the line appears.
        ASSERT_TRUE(client->wait_for_stdout("frame " + std::to_string(n + 1) + "\n", 20000));
        EXPECT_EQ(x.frames_drawn(window), n);
        const xtest::RgbImage shot = x.capture_window(window, frame);
        EXPECT_EQ(frame, n);
        // The helper shifts 0xff0000 right by 8 times its earlier frames mod 3: after 1 frame
        // 0x00ff00, after 2 0x0000ff, after 3 0xff0000 again.
        EXPECT_EQ(shot.at(199, 99), colours[n - 1]);
    }
    // Keys that draw nothing are no frames; counting again starts from zero.
    ASSERT_TRUE(x.tap_key("a"));
    ASSERT_TRUE(client->wait_for_stdout("key a\n", 20000));
    EXPECT_EQ(x.frames_drawn(window), 3);
    ASSERT_TRUE(x.count_frames(window));
    EXPECT_EQ(x.frames_drawn(window), 0);
    // 0x7fffffff is an id no window of this server is expected to have.
    EXPECT_FALSE(x.count_frames(0x7fffffff)) << "a window that does not exist";
}

}  // namespace
