// The real game in full screen on Xorg with the dummy driver: the 800x600 mode while it runs,
// and the screen's own mode back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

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

    xtest::XServer x{{.kind = xtest::ServerKind::xorg_dummy}};
};

TEST_F(FlowFullScreenTest, EscOnTheArenaChoiceRestoresTheMode) {
    Game game(x, BRAKMOOR_GAME_PATH, "");
    ASSERT_TRUE(game.start_full_screen());
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    EXPECT_TRUE(wait_for_mode(x, 1024, 768));
}

// The fatal path closes the display first: the screen is back in its own mode while the
// message box is up.
TEST_F(FlowFullScreenTest, AMissingMapRestoresTheModeBeforeItsMessage) {
    GameCopy copy(BRAKMOOR_GAME_PATH);
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    ASSERT_TRUE(x.tap_key("3"));

    const std::optional<xtest::WindowId> box = game.message_box();
    ASSERT_TRUE(box.has_value()) << game.process().stderr_text();
    EXPECT_TRUE(game.process().running()) << "the box waits for the player";
    EXPECT_TRUE(wait_for_mode(x, 1024, 768));
    EXPECT_NE(game.process().stderr_text().find("map3.txt"), std::string::npos);

    ASSERT_TRUE(game.close_message_box(*box));
    EXPECT_TRUE(game.ends_with(platform::exit_status::map_unreadable));
}

// A signal under that box ends the game as it does everywhere else, and the screen keeps
// its own mode.
TEST_F(FlowFullScreenTest, ASignalUnderTheMessageBoxEndsTheGame) {
    GameCopy copy(BRAKMOOR_GAME_PATH);
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_full_screen());
    ASSERT_TRUE(x.tap_key("3"));
    ASSERT_TRUE(game.message_box().has_value()) << game.process().stderr_text();

    ASSERT_EQ(kill(game.process().pid(), SIGTERM), 0);
    const auto end = game.process().wait_for_exit(10000);
    ASSERT_TRUE(end.has_value()) << "the box stayed";
    EXPECT_TRUE(end->exited) << "ended by signal " << end->signal;
    EXPECT_EQ(end->code, 128 + SIGTERM);
    EXPECT_TRUE(wait_for_mode(x, 1024, 768));
}

}  // namespace
}  // namespace flowgame
