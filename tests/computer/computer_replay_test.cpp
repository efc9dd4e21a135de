// The computer player's presses reach the red tank only through the keyboard state: a
// match replayed from the presses it made, with no computer player at all, is the same
// match picture for picture. Whole program on the headless backend.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_fixture.h"
#include "platform/process.h"
#include "support/map_files.h"

namespace flowtest {
namespace {

GameOptions g_options;
int RunGame() { return main_program(g_options); }

using ComputerReplayTest = FlowTest;

TEST_F(ComputerReplayTest, RecordedPressesWithoutTheComputerPlayTheSameMatch) {
    WriteMap(2, mapfiles::bytes(mapfiles::path(BRAKMOOR_MAPS_DIR, 2)));
    // Green turns to face right, drives out of its bunker for a second and fires once; the
    // game-over screen is left with Esc.
    Timeline green;
    green.tap(0, key::digit2);
    green.tap(3, key::green_right).tap(4, key::green_right);
    green.press(10, key::green_forward).tap(40, key::green_fire).release(70, key::green_forward);

    struct Played {
        std::vector<std::size_t> pictures;  // a hash of every presented frame
        bool game_over = false;
    };
    auto play = [&](const Timeline& timeline) {
        Played run;
        const auto watch = [&](int) {
            const std::vector<std::uint8_t>& frame = headless::presented_frame();
            run.pictures.push_back(std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size())));
            if (!run.game_over && shows_game_over()) {
                run.game_over = true;
                headless::tap_key(key::esc);
            }
        };
        EXPECT_EQ(Run({pressed("Windowed")}, timeline, watch, 60 * 120, RunGame), platform::exit_status::ok);
        return run;
    };

    g_options.computer = computer::Level::hard;
    const Played with_computer = play(green);
    const std::vector<headless::FedKey> presses = headless::fed_keys();
    ASSERT_TRUE(with_computer.game_over) << "the computer did not end the match within two minutes";
    ASSERT_FALSE(presses.empty());

    // The same green keys plus the computer's presses, each made after the frame before the
    // one whose updates it came ahead of.
    headless::reset();
    g_options.computer.reset();
    Timeline replay = green;
    for (const headless::FedKey& press : presses) {
        replay.at(press.frame - 1, [press] {
            if (press.down) {
                headless::press_key(press.code);
            } else {
                headless::release_key(press.code);
            }
        });
    }
    const Played replayed = play(replay);
    EXPECT_TRUE(headless::fed_keys().empty()) << "a game without the option pressed keys itself";
    EXPECT_TRUE(replayed.game_over);
    ASSERT_EQ(replayed.pictures.size(), with_computer.pictures.size());
    for (std::size_t i = 0; i < replayed.pictures.size(); ++i) {
        ASSERT_EQ(replayed.pictures[i], with_computer.pictures[i]) << "the pictures part at frame " << i;
    }
}

}  // namespace
}  // namespace flowtest
