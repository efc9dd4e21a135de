// The screen's own video mode comes back however the game ends: killed, crashed, or with the
// X server gone. The game's watcher puts it back; these tests run the real game in full
// screen on Xorg with the dummy driver, and a small program that only starts the watcher.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "flow_game.h"
#include "platform/process.h"

namespace hardening {
// The size of the screen, as a connection opened now is told it (hardening_screen.cpp).
std::pair<int, int> screen_size(const std::string& display);
}  // namespace hardening

namespace flowgame {
namespace {

using hardening::screen_size;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kModeBackMs = 1000;  // the longest a player may look at the wrong mode

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Live processes running `executable` (the game and its watcher share the file; a test's
// own copy of the game keeps other runs out of the count).
std::vector<int> processes_of(const std::string& executable) {
    std::vector<int> found;
    std::error_code error;
    const fs::path wanted = fs::canonical(executable, error);
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;  // gone meanwhile, or a zombie
        const fs::path exe = fs::read_symlink(entry.path() / "exe", unreadable);
        if (!unreadable && exe == wanted) found.push_back(std::stoi(name));
    }
    return found;
}

// The one process of `executable` that is not `game`, or -1.
int watcher_of(const std::string& executable, int game) {
    int watcher = -1;
    for (const int pid : processes_of(executable)) {
        if (pid == game) continue;
        if (watcher != -1) return -1;
        watcher = pid;
    }
    return watcher;
}

bool none_left(const std::string& executable) {
    return xtest::wait_until([&] { return processes_of(executable).empty(); }, 10000);
}

class ModeGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Crashes the tests cause must not leave core files behind.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_EQ(x.current_mode().width, 1024);
    }

    xtest::XServer x{{.kind = xtest::ServerKind::xorg_dummy}};
    GameCopy copy{BRAKMOOR_GAME_PATH};
};

// ---- the game ended by a signal it cannot handle ----

class KilledGameTest : public ModeGuardTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledGameTest, TheModeComesBackWithinOneSecond) {
    const int signal_number = GetParam();
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    EXPECT_NE(watcher_of(copy.executable(), game.process().pid()), -1) << "no watcher";

    const Clock::time_point start = Clock::now();
    ASSERT_EQ(kill(game.process().pid(), signal_number), 0);
    const bool back = wait_for_mode(x, 1024, 768, 10000);
    const long long took = ms_since(start);
    EXPECT_TRUE(back) << "still " << x.current_mode().width << "x" << x.current_mode().height;
    EXPECT_LE(took, kModeBackMs);

    // The game's own end is untouched: the signal, as without a watcher.
    auto status = game.process().wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, signal_number);
    EXPECT_TRUE(none_left(copy.executable())) << "the watcher stayed";
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledGameTest, ::testing::Values(SIGKILL, SIGSEGV, SIGABRT),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

// ---- the watcher itself ----

// It holds nothing of the game's: above all not the game's X connection, which would keep a
// killed game's window and grabs alive for as long as the watcher waits.
TEST_F(ModeGuardTest, TheWatcherHoldsOnlyItsPipe) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    const int watcher = watcher_of(copy.executable(), game.process().pid());
    ASSERT_NE(watcher, -1);

    std::vector<std::string> open_files;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(watcher) + "/fd")) {
        open_files.push_back(fd.path().filename().string() + " " + fs::read_symlink(fd.path()).string());
    }
    std::sort(open_files.begin(), open_files.end());
    ASSERT_EQ(open_files.size(), 4u) << ::testing::PrintToString(open_files);
    EXPECT_EQ(open_files[0], "0 /dev/null");
    EXPECT_EQ(open_files[1], "1 /dev/null");
    EXPECT_EQ(open_files[3].rfind("3 pipe:", 0), 0u) << open_files[3];
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(watcher) + "/cwd"), "/");
}

// Ctrl-C, a closed terminal or a kill of the process group reach the watcher too; it must
// still be there to put the mode back when the game has gone.
TEST_F(ModeGuardTest, TheWatcherOutlivesTheTerminalsSignals) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    const int watcher = watcher_of(copy.executable(), game.process().pid());
    ASSERT_NE(watcher, -1);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) {
        ASSERT_EQ(kill(watcher, s), 0);
    }
    // Back to waiting once it has taken them in (a loaded machine may take a while): not
    // ended, not stopped.
    std::string state;
    xtest::wait_until(
        [&] {
            state.clear();
            std::ifstream("/proc/" + std::to_string(watcher) + "/stat") >> state >> state >> state;
            return state == "S";
        },
        5000);
    EXPECT_EQ(state, "S") << "the watcher is not waiting";

    ASSERT_EQ(kill(game.process().pid(), SIGKILL), 0);
    EXPECT_TRUE(wait_for_mode(x, 1024, 768, kModeBackMs * 5));
    EXPECT_TRUE(none_left(copy.executable()));
}

// A normal end: GLFW puts the mode back, the watcher finds nothing to do and leaves
// without a word, and the status stays the game's.
TEST_F(ModeGuardTest, ANormalEndIsUnchanged) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    EXPECT_TRUE(wait_for_mode(x, 1024, 768));
    EXPECT_TRUE(none_left(copy.executable()));
    EXPECT_EQ(game.process().stderr_text(), "");
}

// A window changes no mode and needs no watcher.
TEST_F(ModeGuardTest, AWindowStartsNoWatcher) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    EXPECT_EQ(processes_of(copy.executable()), std::vector<int>{game.process().pid()});
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

// With the X server gone there is nothing to put back: the game ends with its own status
// and message, and the watcher leaves quietly.
TEST_F(ModeGuardTest, ALostServerEndsGameAndWatcher) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    ASSERT_NE(watcher_of(copy.executable(), game.process().pid()), -1);
    const std::string display = x.display_name();
    x.kill_server();
    EXPECT_TRUE(game.ends_with(platform::exit_status::display_lost));
    EXPECT_EQ(game.process().stderr_text(), "brakmoor: lost the connection to the X display \"" + display +
                                                "\"; the X server has gone away\n");
    EXPECT_TRUE(none_left(copy.executable()));
}

// ---- the watcher against changes of any kind: the screen's size as well as the CRTC ----

using Size = std::pair<int, int>;

::testing::AssertionResult run_xrandr(xtest::XServer& x, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto xrandr = x.launch(argv);
    if (!xrandr) return ::testing::AssertionFailure() << "cannot start xrandr";
    auto done = xrandr->wait_for_exit(kTimeoutMs);
    if (!done || !done->exited || done->code != 0) {
        return ::testing::AssertionFailure() << "xrandr failed: " << xrandr->stderr_text();
    }
    return ::testing::AssertionSuccess();
}

// Waits until the first output shows `mode` and the screen has `screen`'s size; says what it
// shows otherwise.
::testing::AssertionResult screen_becomes(xtest::XServer& x, Size mode, Size screen, int timeout_ms) {
    const bool reached = xtest::wait_until(
        [&] {
            const xtest::ScreenMode m = x.current_mode();
            return Size{m.width, m.height} == mode && screen_size(x.display_name()) == screen;
        },
        timeout_ms);
    if (reached) return ::testing::AssertionSuccess();
    const auto [width, height] = screen_size(x.display_name());
    return ::testing::AssertionFailure() << "mode " << x.current_mode().width << "x" << x.current_mode().height
                                         << ", screen " << width << "x" << height;
}

struct ScreenChange {
    const char* name;
    std::vector<std::string> own_switch;  // what the guarded program sets, as xrandr's arguments
    std::vector<std::string> outside;     // what someone else changes after, if anything
    Size mode_after;                      // of the first output, once the program is killed
    Size screen_after;
    friend void PrintTo(const ScreenChange& change, std::ostream* out) { *out << change.name; }
};

class ScreenChangeTest : public ModeGuardTest, public ::testing::WithParamInterface<ScreenChange> {};

TEST_P(ScreenChangeTest, OnlyTheProgramsOwnSwitchIsUndone) {
    const ScreenChange& change = GetParam();
    std::vector<std::string> argv{HARDENING_GUARD_PROGRAM};
    argv.insert(argv.end(), change.own_switch.begin(), change.own_switch.end());
    auto guarded = x.launch(argv);
    ASSERT_TRUE(guarded);
    ASSERT_TRUE(guarded->wait_for_stdout("guarded", kTimeoutMs)) << guarded->stderr_text();
    ASSERT_FALSE(screen_becomes(x, {1024, 768}, {1024, 768}, 0)) << "the switch changed nothing";
    if (!change.outside.empty()) {
        ASSERT_TRUE(run_xrandr(x, change.outside));
    }

    const Clock::time_point start = Clock::now();
    ASSERT_EQ(kill(guarded->pid(), SIGKILL), 0);
    if (change.mode_after == Size{1024, 768}) {
        EXPECT_TRUE(xtest::wait_until([&] { return x.current_mode().width == 1024; }, 10000));
        EXPECT_LE(ms_since(start), kModeBackMs);
    }
    EXPECT_TRUE(none_left(HARDENING_GUARD_PROGRAM)) << "the watcher stayed";
    EXPECT_TRUE(screen_becomes(x, change.mode_after, change.screen_after, 0));
    EXPECT_EQ(guarded->stderr_text(), "");
}

const std::vector<std::string> kOwnMode{"--output", "DUMMY0", "--mode", "800x600"};

INSTANTIATE_TEST_SUITE_P(
    Changes, ScreenChangeTest,
    ::testing::Values(
        // What the program set comes back whole, whatever it was.
        ScreenChange{"SizeAndMode", {"-s", "800x600"}, {}, {1024, 768}, {1024, 768}},
        ScreenChange{"OutputMode", kOwnMode, {}, {1024, 768}, {1024, 768}},
        ScreenChange{"OutputOff", {"--output", "DUMMY0", "--off"}, {}, {1024, 768}, {1024, 768}},
        ScreenChange{"LargerScreen", {"--fb", "1280x1024"}, {}, {1024, 768}, {1024, 768}},
        // What someone else changed after it stays theirs: a larger screen (for a monitor
        // plugged in) keeps its size while the program's mode goes; a mode chosen over the
        // program's stays.
        ScreenChange{"OutsideLargerScreen", kOwnMode, {"--fb", "1280x1024"}, {1024, 768}, {1280, 1024}},
        ScreenChange{"OutsideMode", kOwnMode, {"--output", "DUMMY0", "--mode", "640x480"}, {640, 480}, {640, 480}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the real game: a change made from outside during the match outlives it ----

struct OutsideChange {
    const char* name;
    std::vector<std::string> xrandr;
    bool killed;  // the game is killed; else it ends with Esc
    Size mode_after;
    Size screen_after;
    friend void PrintTo(const OutsideChange& change, std::ostream* out) { *out << change.name; }
};

class OutsideChangeTest : public ModeGuardTest, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(OutsideChangeTest, StaysAfterTheGame) {
    const OutsideChange& change = GetParam();
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    ASSERT_TRUE(x.tap_key("1"));
    const TextPicture choose = choose_map_screen();
    ASSERT_FALSE(game.wait_for_screen([&](const auto& shot) { return choose.differences(shot, 800, 600) > 0; })
                     .empty())
        << "no match";
    ASSERT_TRUE(run_xrandr(x, change.xrandr));
    ASSERT_TRUE(game.process().running());

    if (change.killed) {
        ASSERT_EQ(kill(game.process().pid(), SIGKILL), 0);
        ASSERT_TRUE(game.process().wait_for_exit(kTimeoutMs).has_value());
    } else {
        ASSERT_TRUE(x.tap_key("Escape"));
        EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    }
    EXPECT_TRUE(none_left(copy.executable())) << "the watcher stayed";
    EXPECT_TRUE(screen_becomes(x, change.mode_after, change.screen_after, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OutsideChangeTest,
    ::testing::Values(
        // A larger screen, as for a monitor plugged in: the game's mode goes, the size stays.
        OutsideChange{"LargerScreenThenEsc", {"--fb", "1280x1024"}, false, {1024, 768}, {1280, 1024}},
        OutsideChange{"LargerScreenThenKill", {"--fb", "1280x1024"}, true, {1024, 768}, {1280, 1024}},
        // The game's output switched to another mode: that mode stays.
        OutsideChange{"OtherModeThenKill", {"--output", "DUMMY0", "--mode", "640x480"}, true, {640, 480}, {640, 480}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace flowgame
