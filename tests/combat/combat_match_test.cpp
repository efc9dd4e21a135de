// Whole matches on the headless backend: the explosion of each hit is shown, but the last
// hit ends the match before anything of its frame is drawn.
#include <gtest/gtest.h>

#include "flow/flow_fixture.h"
#include "platform/process.h"

namespace flowtest {
namespace {

constexpr Rgb kBangYellow{239, 227, 27};

// Whether the presented frame shows an explosion over the red tank's place.
bool ExplosionOverRed() {
    for (int y = 250; y < 350; ++y) {
        for (int x = 640; x < 760; ++x) {
            if (headless::presented_pixel(x, y) == kBangYellow) return true;
        }
    }
    return false;
}

using CombatMatchTest = FlowTest;

// Green faces right and fires every 300 frames: a bullet crosses to the red tank in about
// 150 frames and an explosion lasts 120, so every shot hits. Five hits end the match.
TEST_F(CombatMatchTest, LastHitEndsTheMatchBeforeItsExplosionIsDrawn) {
    WriteMap(1, std::string(767, '0') + "1");  // one solid block: hits are tested at all
    Timeline t;
    t.tap(0, key::digit1);
    t.tap(2, key::green_right).tap(3, key::green_right);
    for (int shot = 0; shot < 5; ++shot) {
        const int at = 12 + 300 * shot;
        t.press(at, key::green_forward).tap(at, key::green_fire).release(at + 1, key::green_forward);
    }
    int explosions = 0;
    bool showing = false;
    int game_over = -1;
    int last_match_frame_red_icons = -1;
    const auto watch = [&](int frame) {
        if (game_over >= 0) return;
        if (shows_game_over()) {
            game_over = frame;
            headless::tap_key(key::esc);
            return;
        }
        const bool now = ExplosionOverRed();
        explosions += now && !showing;
        showing = now;
        last_match_frame_red_icons = 0;
        for (int i = 1; i <= 5; ++i) last_match_frame_red_icons += headless::presented_pixel(757 - 18 * i, 12) != kBlack;
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t, watch), platform::exit_status::ok);
    ASSERT_GT(game_over, 0) << "the match never ended";
    EXPECT_EQ(explosions, 4) << "four explosions shown; the fifth hit ended the match first";
    EXPECT_FALSE(showing) << "the last match frame showed no explosion";
    EXPECT_EQ(last_match_frame_red_icons, 1) << "the last match frame still showed red's last life";
}

}  // namespace
}  // namespace flowtest
