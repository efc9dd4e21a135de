// The real game in full screen on Xorg with the dummy driver: the 800x600 mode while it runs,
// and the screen's own mode back on every way out.
#include <gtest/gtest.h>

#include <string>

#include "flow_game.h"
#include "platform/process.h"

namespace flowgame {
namespace {

class FlowFullScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_EQ(x.current_mode().width, 1024);
    }

    bool mode_is(int width, int height) {
        return xtest::wait_until(
            [&] {
                const xtest::ScreenMode m = x.current_mode();
                return m.width == width && m.height == height;
            },
            kTimeoutMs);
    }

    // Starts the game with "Full Screen" and waits for the arena-choice screen in 800x600.
    void start_full_screen(Game& game) {
        ASSERT_TRUE(game.started());
        auto dialog = game.dialog();
        ASSERT_TRUE(dialog.has_value()) << game.process().stderr_text();
        ASSERT_TRUE(game.click(*dialog, "Full Screen"));
        ASSERT_TRUE(game.display(*dialog).has_value()) << game.process().stderr_text();
        ASSERT_TRUE(mode_is(800, 600)) << "the video mode was not switched";
        const TextPicture choose = choose_map_screen();
        EXPECT_FALSE(game.wait_for_screen([&](const auto& s) { return choose.differences(s, 800, 600) == 0; })
                         .empty())
            << "no arena choice";
    }

    xtest::XServer x{{.kind = xtest::ServerKind::xorg_dummy}};
};

TEST_F(FlowFullScreenTest, EscOnTheArenaChoiceRestoresTheMode) {
    Game game(x, BRAKMOOR_GAME_PATH, "");
    start_full_screen(game);
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    EXPECT_TRUE(mode_is(1024, 768));
}

// The fatal path closes the display first: the screen is back in its own mode while the
// message box is up.
TEST_F(FlowFullScreenTest, AMissingMapRestoresTheModeBeforeItsMessage) {
    GameCopy copy(BRAKMOOR_GAME_PATH);
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    start_full_screen(game);
    ASSERT_TRUE(x.tap_key("3"));

    std::optional<xtest::WindowId> box;
    ASSERT_TRUE(xtest::wait_until(
        [&] {
            for (const xtest::WindowId w : x.windows_of_pid(game.process().pid())) {
                auto g = x.geometry(w);
                if (g && g->viewable && g->width < 800) box = w;
            }
            return box.has_value();
        },
        kTimeoutMs))
        << game.process().stderr_text();
    EXPECT_TRUE(game.process().running()) << "the box waits for the player";
    EXPECT_TRUE(mode_is(1024, 768));
    EXPECT_NE(game.process().stderr_text().find("map3.txt"), std::string::npos);

    auto g = x.geometry(*box);
    ASSERT_TRUE(g.has_value());
    ASSERT_TRUE(x.click_in(*box, g->width - 50, g->height - 24));
    EXPECT_TRUE(game.ends_with(platform::exit_status::map_unreadable));
}

}  // namespace
}  // namespace flowgame
