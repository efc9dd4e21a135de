// The real game with --computer in a window under Xvfb: the computer drives the red tank,
// hunts down a green tank whose player does nothing, and hits it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flow_game.h"
#include "platform/process.h"

namespace flowgame {
namespace {

// Green's life icons: each icon's outer track column has its own colour, whatever ground
// the icons stand on (the first arena has stone along the top edge).
int green_life_icons(const xtest::RgbImage& shot) {
    constexpr Pixel kOuterTrack{73, 105, 76};
    int count = 0;
    for (int i = 1; i <= 6; ++i) count += shot.at(18 * i + 25, 12) == kOuterTrack;
    return count;
}

TEST(ComputerWindowTest, RedHuntsAndHitsAGreenTankWhosePlayerDoesNothing) {
    xtest::XServer x;
    ASSERT_TRUE(x.ok()) << x.error();
    Game game(x, BRAKMOOR_GAME_PATH, std::filesystem::temp_directory_path().string(), {},
              {"--computer"});
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(x.tap_key("1"));

    const xtest::RgbImage start = game.wait_for_screen([](const auto& s) { return green_life_icons(s) == 5; });
    ASSERT_FALSE(start.empty()) << "the match never showed green's five lives";
    // At the normal level the computer hits a green that stands still within a minute of
    // play (the headless matches of tests/computer); a loaded machine may run the game slowly.
    const xtest::RgbImage hit = game.wait_for_screen([](const auto& s) { return green_life_icons(s) < 5; }, 180000);
    ASSERT_FALSE(hit.empty()) << "green never lost a life";
    hit.save_png(std::string(COMPUTER_SHOT_DIR) + "/computer_hit.png");

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

}  // namespace
}  // namespace flowgame
