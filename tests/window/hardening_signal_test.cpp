// Ctrl-C, SIGTERM and SIGHUP end the game promptly wherever it is, a failure's message box
// included, with the status the man page gives for them.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "flow_game.h"

namespace flowgame {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kEndMs = 1000;  // "promptly": a player or a session manager waits no longer

std::string signal_name(int signal_number) { return std::string("SIG") + sigabbrev_np(signal_number); }

class SignalTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }

    xtest::XServer x;
};

// A missing map leaves the game waiting in its message box for a click that never comes.
TEST_P(SignalTest, EndsTheGameUnderAMessageBox) {
    const int signal_number = GetParam();
    GameCopy copy(BRAKMOOR_GAME_PATH);
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(x.tap_key("3"));
    ASSERT_TRUE(game.message_box().has_value()) << game.process().stderr_text();
    pause_ms(300);  // the box's own loop is the one waiting now
    ASSERT_TRUE(game.process().running());

    const Clock::time_point start = Clock::now();
    ASSERT_EQ(kill(game.process().pid(), signal_number), 0);
    const auto end = game.process().wait_for_exit(10 * kEndMs);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ASSERT_TRUE(end.has_value()) << "the box stayed";
    EXPECT_LE(took, kEndMs);
    EXPECT_TRUE(end->exited) << "ended by signal " << end->signal;
    EXPECT_EQ(end->code, 128 + signal_number);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) { return signal_name(p.param); });

// The man page's EXIT STATUS section lists the status of each signal, by its name.
class ManPage : public ::testing::TestWithParam<int> {};

TEST_P(ManPage, ListsTheStatusOfTheSignal) {
    std::ifstream file(BRAKMOOR_MAN_PAGE);
    ASSERT_TRUE(file) << BRAKMOOR_MAN_PAGE;
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const std::size_t section = page.find(".SH EXIT STATUS\n");
    ASSERT_NE(section, std::string::npos);
    const std::string exit_status = page.substr(section, page.find("\n.SH", section + 1) - section);

    const std::string entry = ".TP\n.B " + std::to_string(128 + GetParam()) + "\n";
    const std::size_t at = exit_status.find(entry);
    ASSERT_NE(at, std::string::npos) << exit_status;
    const std::size_t from = at + entry.size();
    const std::string meaning = exit_status.substr(from, exit_status.find('\n', from) - from);
    EXPECT_NE(meaning.find(signal_name(GetParam())), std::string::npos) << meaning;
}

INSTANTIATE_TEST_SUITE_P(Signals, ManPage, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) { return signal_name(p.param); });

}  // namespace
}  // namespace flowgame
