// The players' keys in the real game under Xvfb: --keys names each key by its place and by
// what a French (AZERTY) layout prints on it, the game plays with keys.conf's keys, and a
// faulty keys.conf is named in a box before the dialog while the default keys play.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "flow_game.h"
#include "platform/process.h"
#include "scratch_dir.h"
#include "tank_view.h"

namespace flowgame {
namespace {

class KeysWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_TRUE(config.ok());
        ASSERT_FALSE(copy.dir().empty());
        copy.map(1, std::string(768, '0'));
        std::filesystem::create_directories(config.file("brakmoor"));
    }
    void TearDown() override {
        if (game && game->process().running()) {
            x.tap_key("Escape");
            EXPECT_TRUE(game->ends_with(platform::exit_status::ok));
        }
    }
    std::vector<std::pair<std::string, std::string>> Env() const { return {{"XDG_CONFIG_HOME", config.path()}}; }

    TankView WaitForGreen(const std::function<bool(const TankView&)>& seen) {
        return WaitForTank(*game, true, seen);
    }

    xtest::XServer x;
    ScratchDir config;
    GameCopy copy{BRAKMOOR_GAME_PATH};
    std::unique_ptr<Game> game;
};

TEST_F(KeysWindowTest, KeysOptionNamesWhatAFrenchKeyboardPrints) {
    auto layout = x.launch({"setxkbmap", "fr"});
    ASSERT_TRUE(layout);
    const auto set = layout->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(set && set->exited && set->code == 0) << layout->stderr_text();
    auto keys = x.launch({BRAKMOOR_GAME_PATH, "--keys"}, "", Env());
    ASSERT_TRUE(keys);
    const auto end = keys->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(end && end->exited);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(keys->stdout_text(),
              "Keys: the defaults (there is no " + config.file("brakmoor/keys.conf") + ")\n"
              "Keys are named by their place, as a US keyboard labels it; then what your keyboard prints on it.\n"
              "green turn-left  Z             \"w\"\n"
              "green turn-right X             \"x\"\n"
              "green drive      Q             \"a\"\n"
              "green fire       A             \"q\"\n"
              "red   turn-left  PERIOD        \":\"\n"
              "red   turn-right SLASH         \"!\"\n"
              "red   drive      RIGHT_BRACKET \"$\"\n"
              "red   fire       APOSTROPHE    \"\xc3\xb9\"\n");
    EXPECT_EQ(keys->stderr_text(), "");
}

TEST_F(KeysWindowTest, TheGamePlaysWithTheFilesKeys) {
    config.write("brakmoor/keys.conf", "green turn-right RIGHT\ngreen drive UP\n");
    game = std::make_unique<Game>(x, copy.executable(), "", Env());
    ASSERT_TRUE(game->start_windowed());
    ASSERT_TRUE(x.tap_key("1"));
    ASSERT_EQ(WaitForGreen([](const TankView& v) { return v.x == 100 && v.y == 300; }).heading, 0);
    ASSERT_TRUE(x.tap_key("x"));  // no longer green's
    ASSERT_TRUE(x.tap_key("Right"));
    EXPECT_EQ(WaitForGreen([](const TankView& v) { return v.heading != 0; }).heading, 45);
    ASSERT_TRUE(game->wait_for_frames(18));  // time for a turn X should not make
    ASSERT_TRUE(x.key_down("Up"));
    const TankView moved = WaitForGreen([](const TankView& v) { return v.x >= 120; });
    ASSERT_TRUE(x.key_up("Up"));
    EXPECT_EQ(moved.heading, 45) << "X turned green too";
    EXPECT_EQ(moved.x - 100, 300 - moved.y);
}

TEST_F(KeysWindowTest, AFaultyFileIsNamedInABoxAndTheDefaultKeysPlay) {
    config.write("brakmoor/keys.conf", "green turn-right RIGHT\ngreen fire P\n");
    game = std::make_unique<Game>(x, copy.executable(), "", Env());
    // The toolkit's box is titled as the dialog is; it comes first, and is not 300 wide.
    std::optional<xtest::WindowId> box;
    xtest::wait_until(
        [&] {
            box = x.find_window_by_name("Brakmoor");
            const auto g = box ? x.geometry(*box) : std::nullopt;
            return g && g->viewable && g->width != 300;
        },
        kTimeoutMs);
    ASSERT_TRUE(box) << "no message box";
    const std::string message = config.file("brakmoor/keys.conf") +
                                ": line 2: P belongs to the screens (Esc, P, M and the digits 0 to 9)";
    EXPECT_NE(game->process().stderr_text().find("brakmoor: " + message + "; playing with the default keys"),
              std::string::npos)
        << game->process().stderr_text();
    ASSERT_TRUE(game->close_message_box(*box));
    // The dialog bears the box's title: only once the box has gone is a window of that
    // name the dialog.
    ASSERT_TRUE(xtest::wait_until(
        [&] {
            const auto g = x.geometry(*box);
            return !g || !g->viewable;
        },
        kTimeoutMs))
        << "the box stayed";
    ASSERT_TRUE(game->start_windowed());
    ASSERT_TRUE(x.tap_key("1"));
    ASSERT_EQ(WaitForGreen([](const TankView& v) { return v.x == 100 && v.y == 300; }).heading, 0);
    ASSERT_TRUE(x.tap_key("x"));
    EXPECT_EQ(WaitForGreen([](const TankView& v) { return v.heading != 0; }).heading, 45);
}

}  // namespace
}  // namespace flowgame
