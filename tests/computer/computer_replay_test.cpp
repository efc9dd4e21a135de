// The computer player acts only through red's keys of each frame: the inputs it gave, played
// again without it, make the same match; a seed plays the same match again and another
// seed another one; and the game started with the computer lets it play red with nobody at
// red's keys.
#include <gtest/gtest.h>

#include <vector>

#include "computer/computer_match.h"
#include "flow/flow.h"
#include "flow/flow_fixture.h"
#include "platform/process.h"

namespace computertest {
namespace {

struct Recording {
    std::vector<FrameInput> inputs;
    std::vector<std::uint64_t> hashes;  // the match state after each frame
};

// A match on map 2 against the charging green, with `seed`, for at most 40 seconds:
// every frame input and the state hash after it.
Recording Record(computer::Level level, std::uint64_t seed) {
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    TMatch match = TMatch::Create(TArena::Create(ShippedMap(2), "incbin::block.png"), bang);
    computer::Player player(level, match, seed);
    ChargingGreen green(7);
    Recording r;
    int clock = 1000;
    for (int frame = 0; frame < 40 * kFps; ++frame) {
        clock += frame % 3 == 0 ? 16 : 17;
        FrameInput input;
        input.clock = clock;
        input.green = green.Play(match);
        input.red = player.Play(match);
        r.inputs.push_back(input);
        const bool over = match.Update(input);
        r.hashes.push_back(match.StateHash());
        if (over) break;
    }
    return r;
}

TEST(ComputerInputTest, ItsInputsPlayedWithoutItMakeTheSameMatch) {
    StartPlatform();
    const Recording played = Record(computer::Level::hard, 11);
    int red_presses = 0;
    for (const FrameInput& input : played.inputs) red_presses += input.red.Bits() != 0;
    ASSERT_GT(red_presses, 100) << "the computer hardly pressed a key";

    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    TMatch again = TMatch::Create(TArena::Create(ShippedMap(2), "incbin::block.png"), bang);
    for (std::size_t i = 0; i < played.inputs.size(); ++i) {
        again.Update(played.inputs[i]);
        ASSERT_EQ(again.StateHash(), played.hashes[i]) << "the matches part at frame " << i;
    }
}

TEST(ComputerInputTest, ASeedPlaysTheSameMatchAgainAndAnotherSeedAnotherOne) {
    StartPlatform();
    const Recording first = Record(computer::Level::normal, 5);
    const Recording again = Record(computer::Level::normal, 5);
    const Recording other = Record(computer::Level::normal, 6);
    EXPECT_EQ(first.hashes, again.hashes);
    EXPECT_NE(first.hashes, other.hashes);
}

}  // namespace
}  // namespace computertest

namespace flowtest {
namespace {

GameOptions g_options;
int RunGame() { return main_program(g_options); }

using ComputerFlowTest = FlowTest;

// Green's player does nothing; nobody touches red's keys. The computer, given red's keys
// of every frame by the match loop, wins the match, and the game-over screen says so.
TEST_F(ComputerFlowTest, TheComputerPlaysRedThroughTheMatchLoop) {
    WriteMap(1, mapfiles::bytes(mapfiles::path(BRAKMOOR_MAPS_DIR, 1)));
    Timeline t;
    t.tap(0, key::digit1);
    bool red_won = false;
    const auto watch = [&](int) {
        if (!red_won && shows_game_over()) {
            Picture expected;
            expected.text("Red Wins!", 0, 10, kRed);
            // Below the rows of "Game Over" only the winner's line is drawn.
            red_won = expected.differences(0, 16, 9 * 8, 26) == 0;
            headless::tap_key(key::esc);
        }
    };
    g_options.computer = computer::Level::hard;
    EXPECT_EQ(Run({pressed("Windowed")}, t, watch, 120 * 60, RunGame), platform::exit_status::ok);
    EXPECT_TRUE(red_won) << "the game did not end with \"Red Wins!\" within two minutes";
}

}  // namespace
}  // namespace flowtest
