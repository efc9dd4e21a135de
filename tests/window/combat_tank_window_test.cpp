// The tanks in the real game under Xvfb: the players' keys drive and turn them, a held turn
// key turns once per auto-repeat, and OpenGL draws a tank on exactly the pixels the overlap
// test counts for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "assets/assets.h"
#include "flow_game.h"
#include "tank_view.h"
#include "platform/common/pixel_rule.h"
#include "platform/image.h"
#include "platform/process.h"

namespace flowgame {
namespace {

using Clock = std::chrono::steady_clock;

class CombatWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_FALSE(copy.dir().empty());
    }

    // Starts the game on arena 1 made of `map` and waits until both tanks stand at their
    // start places, pointing up.
    void Start(const std::string& map, Pixel ground = kBlack) {
        copy.map(1, map);
        game = std::make_unique<Game>(x, copy.executable(), "");
        ASSERT_TRUE(game->start_windowed());
        ASSERT_TRUE(x.tap_key("1"));
        const auto shot = game->wait_for_screen([&](const xtest::RgbImage& s) {
            const TankView g = FindTank(s, true, ground), r = FindTank(s, false);
            return g.wrong < 20 && r.wrong < 20 && g.x == 100 && g.y == 300 && r.x == 700 && r.y == 300;
        });
        ASSERT_FALSE(shot.empty()) << "the tanks never stood at their start places";
    }

    // Waits for a screen on which `seen` holds for the tank; its view then.
    TankView WaitForTank(bool green, const std::function<bool(const TankView&)>& seen) {
        return flowgame::WaitForTank(*game, green, seen);
    }

    void TearDown() override {
        if (game && game->process().running()) {
            x.tap_key("Escape");
            EXPECT_TRUE(game->ends_with(platform::exit_status::ok));
        }
    }

    xtest::XServer x;
    GameCopy copy{BRAKMOOR_GAME_PATH};
    std::unique_ptr<Game> game;
};

const std::string kEmptyArena(768, '0');

// Q drives the green tank up at 2 pixels a frame, 120 a second; X turns it clockwise; the
// red tank answers ']', '/' and '.'; both players can hold their keys at once.
TEST_F(CombatWindowTest, PlayersKeysDriveAndTurnTheirTanks) {
    ASSERT_NO_FATAL_FAILURE(Start(kEmptyArena));

    ASSERT_TRUE(x.key_down("q"));
    const TankView a = WaitForTank(true, [](const TankView& v) { return v.y < 290; });
    const long frame_a = game->last_frame();
    const auto t_a = Clock::now();
    // A second's frames at 60 a second, however long the machine takes to draw them.
    ASSERT_TRUE(game->wait_for_frames(60));
    const TankView b = WaitForTank(true, [&](const TankView& v) { return v.y < a.y; });
    const long frame_b = game->last_frame();
    const auto t_b = Clock::now();
    ASSERT_TRUE(x.key_up("q"));
    const long frames = frame_b - frame_a;
    const double rate = static_cast<double>(frames) / std::chrono::duration<double>(t_b - t_a).count();
    std::printf("green tank drove up %d pixels in %ld frames, at %.1f frames a second\n", a.y - b.y, frames,
                rate);
    EXPECT_EQ(a.heading, 0);
    EXPECT_EQ(a.x, 100);
    EXPECT_EQ(b.x, 100);
    EXPECT_EQ(a.y - b.y, 2 * frames) << "2 pixels in each frame the game drew";
    // No faster than 60 frames a second: a loaded machine draws fewer (late ones are not
    // made up), never more. Each screenshot takes a tenth of a second or two.
    EXPECT_LT(rate, 85.0);

    ASSERT_TRUE(x.tap_key("x"));
    EXPECT_EQ(WaitForTank(true, [](const TankView& v) { return v.heading != 0; }).heading, 45);

    ASSERT_TRUE(x.key_down("bracketright"));
    const TankView red_up = WaitForTank(false, [](const TankView& v) { return v.y < 296; });
    EXPECT_EQ(red_up.x, 700);
    EXPECT_EQ(red_up.heading, 0);
    ASSERT_TRUE(x.key_up("bracketright"));
    ASSERT_TRUE(x.tap_key("slash"));
    EXPECT_EQ(WaitForTank(false, [](const TankView& v) { return v.heading != 0; }).heading, 45);
    ASSERT_TRUE(x.tap_key("period"));
    EXPECT_EQ(WaitForTank(false, [](const TankView& v) { return v.heading != 45; }).heading, 0);

    // Both at once: green up and to the right, red straight up.
    const TankView g0 = WaitForTank(true, [](const TankView&) { return true; });
    const TankView r0 = WaitForTank(false, [](const TankView&) { return true; });
    ASSERT_TRUE(x.key_down("q"));
    ASSERT_TRUE(x.key_down("bracketright"));
    TankView g1, r1;
    const auto shot = game->wait_for_screen([&](const xtest::RgbImage& s) {
        g1 = FindTank(s, true);
        r1 = FindTank(s, false);
        return g1.x >= g0.x + 20 && r1.y <= r0.y - 20;
    });
    ASSERT_TRUE(x.key_up("q"));
    ASSERT_TRUE(x.key_up("bracketright"));
    ASSERT_FALSE(shot.empty()) << "both tanks did not drive together";
    EXPECT_EQ(g1.x - g0.x, g0.y - g1.y) << "the green tank drives diagonally";
    EXPECT_EQ(r1.x, r0.x);
}

// X repeats a held key once it has been held a while; each repeat is a press, and each
// press turns the tank. One press alone would stop at 45.
TEST_F(CombatWindowTest, HeldTurnKeyTurnsOncePerRepeat) {
    ASSERT_NO_FATAL_FAILURE(Start(kEmptyArena));
    ASSERT_TRUE(x.key_down("z"));
    std::set<int> headings;
    const bool turned = xtest::wait_until(
        [&] {
            const auto window = x.wait_for_window_of_pid(game->process().pid(), 1000);
            if (!window) return false;
            const TankView v = FindTank(x.capture_window(*window), true);
            if (v.wrong < 40) headings.insert(v.heading);
            return headings.size() >= 4;
        },
        kTimeoutMs, 30);
    ASSERT_TRUE(x.key_up("z"));
    std::string seen;
    for (const int h : headings) seen += std::to_string(h) + " ";
    EXPECT_TRUE(turned) << "headings seen while Z was held: " << seen;
}

// On a blue floor every pixel the tank covers shows, black ones too. At each heading the
// pixels OpenGL drew are compared with the pixels the overlap test counts.
TEST_F(CombatWindowTest, DrawnTankCoversExactlyTheOverlapPixels) {
    std::string map = kEmptyArena;
    for (int row = 9; row <= 14; ++row) {
        for (int col = 1; col <= 6; ++col) map[static_cast<std::size_t>(row * 32 + col)] = '4';
    }
    const Pixel blue{35, 63, 166};
    ASSERT_NO_FATAL_FAILURE(Start(map, blue));
    int all_extra = 0, all_missing = 0;
    for (int turn = 0; turn < 8; ++turn) {
        const int heading = turn * 45;
        SCOPED_TRACE(heading);
        if (turn > 0) {
            ASSERT_TRUE(x.tap_key("x"));
        }
        xtest::RgbImage shot = game->wait_for_screen([&](const xtest::RgbImage& s) {
            const TankView v = FindTank(s, true, blue);
            return v.heading == heading && v.x == 100 && v.y == 300;
        });
        ASSERT_FALSE(shot.empty()) << "the tank did not turn to " << heading;
        shot.save_png(std::string(COMBAT_SHOT_DIR) + "/combat_heading_" + std::to_string(heading) + ".png");
        const platform::Coverage& c = TankCover(true, heading);
        int extra = 0, missing = 0;
        std::string where;
        for (int sy = 225; sy < 375; ++sy) {
            for (int sx = 25; sx < 175; ++sx) {
                const bool drawn = !(shot.at(sx, sy) == blue);
                const bool counted = c.covers(sx - 100, sy - 300);
                if (drawn == counted) continue;
                (drawn ? extra : missing) += 1;
                if (where.size() < 400) where += " (" + std::to_string(sx - 100) + "," + std::to_string(sy - 300) + ")";
            }
        }
        std::printf("heading %3d: %d pixels drawn but not counted, %d counted but not drawn%s\n", heading,
                    extra, missing, where.c_str());
        all_extra += extra;
        all_missing += missing;
        EXPECT_EQ(extra + missing, 0) << "differing pixels, relative to the tank's centre:" << where;
    }
    std::printf("all headings: %d drawn but not counted, %d counted but not drawn\n", all_extra, all_missing);
}

}  // namespace
}  // namespace flowgame
