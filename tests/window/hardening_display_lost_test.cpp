// The X server going away under the game (stopped, crashed) ends it at once: within one
// second, with one clear line on stderr and its own non-zero status; no hang in the
// clean-up, no crash, no core dump.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "flow_game.h"
#include "platform/process.h"

namespace flowgame {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kEndMs = 1000;

struct Stage {
    const char* name;
    // Takes the game from the arena choice to where the server is lost.
    std::function<::testing::AssertionResult(xtest::XServer&, Game&)> reach;
    friend void PrintTo(const Stage& stage, std::ostream* out) { *out << stage.name; }
};

::testing::AssertionResult on_the_arena_choice(xtest::XServer&, Game&) {
    return ::testing::AssertionSuccess();
}

// In a match, with both tanks driving, so the game is busy drawing and moving when the
// server goes.
::testing::AssertionResult mid_match(xtest::XServer& x, Game& game) {
    if (!x.tap_key("1")) return ::testing::AssertionFailure() << "cannot press 1";
    const TextPicture choose = choose_map_screen();
    if (game.wait_for_screen([&](const auto& shot) { return choose.differences(shot, 800, 600) > 0; })
            .empty()) {
        return ::testing::AssertionFailure() << "no match";
    }
    if (!x.key_down("q") || !x.key_down("bracketright")) {
        return ::testing::AssertionFailure() << "cannot drive";
    }
    if (!game.wait_for_frames(18)) return ::testing::AssertionFailure() << "the game stopped drawing";
    return ::testing::AssertionSuccess();
}

class DisplayLostTest : public ::testing::TestWithParam<Stage> {};

TEST_P(DisplayLostTest, TheGameEndsWithinOneSecondWithItsMessage) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    Game game(x, BRAKMOOR_GAME_PATH, "");
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(GetParam().reach(x, game));
    const std::string display = x.display_name();

    // The second starts once the server is gone (killed and reaped), which on a loaded
    // machine can itself take a while.
    x.kill_server();
    const Clock::time_point start = Clock::now();
    const auto status = game.process().wait_for_exit(kTimeoutMs);
    const long long took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

    ASSERT_TRUE(status.has_value()) << "the game hangs";
    EXPECT_LE(took, kEndMs);
    EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, platform::exit_status::display_lost);
    EXPECT_EQ(game.process().stderr_text(),
              "brakmoor: lost the connection to the X display \"" + display +
                  "\"; the X server has gone away\n");
}

INSTANTIATE_TEST_SUITE_P(Stages, DisplayLostTest,
                         ::testing::Values(Stage{"ArenaChoice", on_the_arena_choice},
                                           Stage{"MidMatch", mid_match}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace flowgame
