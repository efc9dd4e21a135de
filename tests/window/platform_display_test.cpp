// The real backend under Xvfb: what it draws against the headless picture, that the
// picture stays, key codes and hit counting with keys sent through XTest, and every way
// the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "display_compare.h"
#include "display_probe.h"
#include "platform_headless_picture.h"
#include "program_output.h"
#include "xserver.h"

namespace {

const std::string kProgram = PLATFORM_SCENE_PROGRAM;
const std::string kShots = PLATFORM_SHOT_DIR;
constexpr int kStartMs = 30000;  // a loaded 2-core machine can take seconds to map a window

void save(const xtest::RgbImage& image, const std::string& name) {
    std::filesystem::create_directories(kShots);
    image.save_png(kShots + "/" + name + ".png");
}

class SceneWindow : public ::testing::Test {
protected:
    // Starts the scene program and waits for its window with the first frame shown.
    void start(const std::string& scene_name) {
        ASSERT_TRUE(x.ok()) << x.error();
        program = x.launch({kProgram, "scene", scene_name, "window"});
        ASSERT_TRUE(program);
        ASSERT_TRUE(program->wait_for_stdout("presented", kStartMs)) << program->stderr_text();
        auto found = x.wait_for_window_of_pid(program->pid(), kStartMs);
        ASSERT_TRUE(found);
        window = *found;
    }

    xtest::XServer x;
    std::unique_ptr<xtest::Process> program;
    xtest::WindowId window = 0;
};

TEST_F(SceneWindow, StraightSceneMatchesHeadlessPixelForPixelAndStays) {
    start("straight");
    const auto expected = headless_picture(scene::Kind::straight);
    save(xtest::picture_image(expected), "straight_headless");

    auto geometry = x.geometry(window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 800);
    EXPECT_EQ(geometry->height, 600);
    EXPECT_EQ(x.window_name(window), "");

    const xtest::RgbImage first = x.capture_window(window);
    save(first, "straight_window");
    const xtest::PictureDiff diff = xtest::compare_picture(first, 0, 0, expected);
    EXPECT_EQ(diff.differing, 0) << diff.examples;

    // Thirty frames on, drawn over nothing and never cleared, the picture is the same.
    ASSERT_TRUE(program->wait_for_stdout("steady", kStartMs));
    const xtest::RgbImage later = x.capture_window(window);
    const xtest::PictureDiff stayed = xtest::compare_picture(later, 0, 0, expected);
    EXPECT_EQ(stayed.differing, 0) << stayed.examples;
}

// Frames drawn over earlier ones, never cleared: every later image and text lies on top of
// what the surface already holds.
TEST_F(SceneWindow, FramesDrawnOverThePictureLandOnTopOfIt) {
    start("layered");
    ASSERT_TRUE(program->wait_for_stdout("steady", kStartMs));
    const auto expected = headless_picture(scene::Kind::layered, scene::kFramesOver);
    const xtest::RgbImage shot = x.capture_window(window);
    save(shot, "layered_window");
    const xtest::PictureDiff diff = xtest::compare_picture(shot, 0, 0, expected);
    EXPECT_EQ(diff.differing, 0) << diff.examples;
}

TEST_F(SceneWindow, TurnedSceneDiffersFromHeadlessOnlyAtAFewEdgePixels) {
    start("turned");
    const auto expected = headless_picture(scene::Kind::turned);
    const xtest::RgbImage shot = x.capture_window(window);
    save(shot, "turned_window");
    save(xtest::picture_image(expected), "turned_headless");
    // Filtered colours may round one level apart; a pixel drawn by one backend and not the
    // other is far more than that apart from its counterpart. Such pixels can only come
    // from a sampled alpha right at 0.5 rounding either way along a turned edge.
    const xtest::PictureDiff diff = xtest::compare_picture(shot, 0, 0, expected, 8);
    std::printf("turned scene: %d pixels differ in coverage, %d by rounding (at most %d)\n",
                diff.differing, diff.inexact - diff.differing, diff.largest);
    EXPECT_LE(diff.differing, 30) << diff.examples;
}

TEST_F(SceneWindow, EscapeThroughTerminateProgramEndsWithStatusZero) {
    start("straight");
    ASSERT_TRUE(x.focus(window));
    ASSERT_TRUE(x.tap_key("Escape"));
    auto status = program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST_F(SceneWindow, CloseRequestEndsWithStatusZero) {
    start("straight");
    ASSERT_TRUE(x.send_close_request(window));
    auto status = program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_FALSE(x.window_exists(window));
}

// A signal ends the program through exit(), so the clean-up runs; the status is the
// shell's 128 + signal.
TEST_F(SceneWindow, SignalsEndThroughTheNormalPath) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        start("straight");
        ASSERT_EQ(kill(program->pid(), signal_number), 0);
        auto status = program->wait_for_exit(kStartMs);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
        EXPECT_EQ(status->code, 128 + signal_number);
    }
}

// Xvfb offers no 800x600 mode: full screen is then one undecorated window over the whole
// screen at its own mode, the picture in its middle on black, input grabbed.
TEST(FullScreenWithoutTheMode, PictureCentredOnBlackOverTheWholeScreen) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    auto program = x.launch({kProgram, "scene", "straight", "fullscreen"});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for_stdout("presented timer", kStartMs)) << program->stderr_text();
    auto window = x.wait_for_window_of_pid(program->pid(), kStartMs);
    ASSERT_TRUE(window);
    auto geometry = x.geometry(*window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->x, 0);
    EXPECT_EQ(geometry->y, 0);
    EXPECT_EQ(geometry->width, 1024);
    EXPECT_EQ(geometry->height, 768);

    ASSERT_TRUE(program->wait_for_stdout("steady", kStartMs));
    const xtest::RgbImage screen = x.capture_root();
    save(screen, "centred_full_screen");
    const xtest::PictureDiff diff = xtest::compare_picture(
        screen, (1024 - 800) / 2, (768 - 600) / 2, headless_picture(scene::Kind::straight));
    EXPECT_EQ(diff.differing, 0) << diff.examples;
    EXPECT_EQ(xtest::lit_outside(screen, 112, 84, 800, 600), 0);

    EXPECT_TRUE(xtest::keyboard_grabbed_elsewhere(x.display_name()));
    EXPECT_TRUE(xtest::pointer_grabbed_elsewhere(x.display_name()));
    auto pointer = xtest::pointer_position(x.display_name());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->x, 112 + 400);
    EXPECT_EQ(pointer->y, 84 + 300);

    // With the keyboard grabbed, keys still reach the game: Esc ends it.
    ASSERT_TRUE(x.tap_key("Escape"));
    auto status = program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_FALSE(xtest::keyboard_grabbed_elsewhere(x.display_name()));
}

class KeyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        program = x.launch({kProgram, "keys"});
        ASSERT_TRUE(program);
        ASSERT_TRUE(program->wait_for_stdout("ready", kStartMs)) << program->stderr_text();
        auto found = x.wait_for_window_of_pid(program->pid(), kStartMs);
        ASSERT_TRUE(found);
        window = *found;
        ASSERT_TRUE(x.focus(window));
    }

    bool wait_for_hits(int code, int at_least) {
        return xtest::wait_until([&] { return hits_of(*program, code) >= at_least; }, kStartMs);
    }

    xtest::XServer x;
    std::unique_ptr<xtest::Process> program;
    xtest::WindowId window = 0;
};

TEST_F(KeyWindow, EachKeyArrivesAsTheGamesCode) {
    const std::map<std::string, int> table = {
        {"Escape", 27},      {"0", 48},          {"1", 49},       {"3", 51},
        {"9", 57},           {"a", 65},          {"p", 80},       {"q", 81},
        {"x", 88},           {"z", 90},          {"period", 190}, {"slash", 191},
        {"bracketright", 221}, {"apostrophe", 222}, {"KP_1", 97},  {"KP_0", 96},
    };
    for (const auto& [keysym, code] : table) {
        SCOPED_TRACE(keysym);
        ASSERT_TRUE(x.tap_key(keysym));
        EXPECT_TRUE(wait_for_hits(code, 1));
    }
    // One press each, and the keypad's digits never read as the main row's.
    for (const auto& [keysym, code] : table) {
        EXPECT_EQ(hits_of(*program, code), 1) << keysym;
    }
    EXPECT_EQ(hits_of(*program, 50), 0);
}

TEST_F(KeyWindow, PressesBetweenQueriesAddUpAndAHeldKeyRepeats) {
    // A held key: the press and then X's auto-repeats (after about 660 ms, 25 a second)
    // each add one; the release stops them.
    ASSERT_TRUE(x.key_down("q"));
    ASSERT_TRUE(xtest::wait_until([&] { return has_line(*program, "down 81"); }, kStartMs));
    EXPECT_TRUE(wait_for_hits(81, 8)) << "auto-repeats are not counted";
    ASSERT_TRUE(x.key_up("q"));
    ASSERT_TRUE(xtest::wait_until([&] { return has_line(*program, "up 81"); }, kStartMs));
    // Once up, no repeat arrives any more: a key tapped afterwards adds exactly one.
    const int held = hits_of(*program, 81);
    ASSERT_TRUE(x.tap_key("z"));
    ASSERT_TRUE(wait_for_hits(90, 1));
    EXPECT_EQ(hits_of(*program, 81), held);
}

TEST_F(KeyWindow, LosingFocusReleasesHeldKeys) {
    ASSERT_TRUE(x.key_down("bracketright"));
    ASSERT_TRUE(xtest::wait_until([&] { return has_line(*program, "down 221"); }, kStartMs));
    auto other = x.launch({XTEST_WINDOW_PATH, "other", "0", "0", "100", "100", "336699"});
    ASSERT_TRUE(other);
    auto other_window = x.wait_for_window_by_name("other", kStartMs);
    ASSERT_TRUE(other_window);
    ASSERT_TRUE(x.focus(*other_window));
    // The key is still down on the keyboard, but the game no longer sees it held.
    EXPECT_TRUE(xtest::wait_until([&] { return has_line(*program, "up 221"); }, kStartMs));
    x.key_up("bracketright");
    other->stop();
}

TEST(ProcessStart, WorkingDirectoryIsTheProgramsOwnThroughASymlink) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    const std::filesystem::path link_dir =
        std::filesystem::temp_directory_path() / ("platform_cwd_" + std::to_string(getpid()));
    std::filesystem::create_directories(link_dir);
    const std::filesystem::path link = link_dir / "scene";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(kProgram, link);
    auto program = x.launch({link.string(), "cwd"}, "/");
    ASSERT_TRUE(program);
    auto status = program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const std::string expected =
        std::filesystem::canonical(kProgram).parent_path().string() + "\n";
    EXPECT_EQ(program->stdout_text(), expected);
    std::filesystem::remove_all(link_dir);
}

TEST(ProcessStart, NoXDisplayFailsAtOnceWithAMessageAndItsOwnStatus) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    for (const std::string display : {":65000", ""}) {
        SCOPED_TRACE("DISPLAY=" + display);
        auto program = x.launch({kProgram, "open"}, "", {{"DISPLAY", display}});
        ASSERT_TRUE(program);
        auto status = program->wait_for_exit(kStartMs);
        ASSERT_TRUE(status) << "hung without an X display";
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 2);  // platform::exit_status::no_display
        EXPECT_NE(program->stderr_text().find("cannot open the X display"), std::string::npos)
            << program->stderr_text();
        EXPECT_EQ(program->stdout_text(), "");
    }
}

// An X server without a usable OpenGL 2.1 context: the message goes to stderr and into a
// box; once the box is dismissed the program ends with its own status.
TEST(ProcessStart, NoOpenGLContextShowsTheMessageInABoxAndFails) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    auto program = x.launch({kProgram, "open"}, "", {{"MESA_GL_VERSION_OVERRIDE", "1.1"}});
    ASSERT_TRUE(program);
    auto box = x.wait_for_window_of_pid(program->pid(), kStartMs);
    ASSERT_TRUE(box) << program->stderr_text();
    EXPECT_NE(program->stderr_text().find("gives no OpenGL 2.1 context"), std::string::npos)
        << program->stderr_text();
    EXPECT_TRUE(program->running()) << "the box must wait for the player";
    save(x.capture_window(*box), "no_opengl_box");
    ASSERT_TRUE(x.focus(*box));
    ASSERT_TRUE(x.tap_key("Return"));
    auto status = program->wait_for_exit(kStartMs);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 2);  // platform::exit_status::no_display
    EXPECT_EQ(program->stdout_text(), "");
}

TEST(Textures, MadeOnFirstDrawAndFreedWithTheirImage) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    auto program = x.launch({kProgram, "textures"});
    ASSERT_TRUE(program);
    auto status = program->wait_for_exit(120000);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0) << program->stderr_text();
    std::istringstream out(program->stdout_text());
    std::string word;
    int before = -1, peak = -1, after = -1;
    out >> word >> before >> peak >> after;
    ASSERT_EQ(word, "textures");
    EXPECT_EQ(peak, before + 1);  // one bullet alive at a time
    EXPECT_EQ(after, before);
}

}  // namespace
