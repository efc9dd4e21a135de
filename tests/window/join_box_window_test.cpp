// The join box in the real game under Xvfb: `brakmoor --join` asks for the host before the
// start-up dialog; the host typed there is the one the connecting screen names, and is
// filled in next time; Cancel ends the game with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "flow_game.h"
#include "platform/process.h"
#include "scratch_dir.h"
#include "screen_text.h"
#include "xserver.h"

namespace flowgame {
namespace {

constexpr const char* kBoxTitle = "Brakmoor: join a network game";

class JoinBoxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_TRUE(config.ok());
    }

    // The first line of the screen, in white at the top left.
    static std::string first_line(const xtest::RgbImage& shot) {
        if (shot.empty()) return "";
        const auto white = [&](int px, int py) {
            const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(shot.width) + px) * 3;
            return shot.rgb[at] >= 240 && shot.rgb[at + 1] >= 240 && shot.rgb[at + 2] >= 240;
        };
        return screentext::read_line(white, 0, 0, 400, 16);
    }

    // What the game's display says first, once it says `expected` (or the last thing read).
    std::string screen_says(Game& game, const std::string& expected) {
        const auto dialog = game.dialog();
        if (!dialog || !game.click(*dialog, "Windowed")) return "(no start-up dialog)";
        const auto window = game.display(*dialog);
        if (!window) return "(no display)";
        std::string said;
        xtest::wait_until(
            [&] {
                said = first_line(x.capture_window(*window));
                return said == expected;
            },
            kTimeoutMs, 50);
        const xtest::RgbImage shot = x.capture_window(*window);
        std::filesystem::create_directories(JOIN_SHOT_DIR);
        shot.save_png(std::string(JOIN_SHOT_DIR) + "/join_connecting.png");
        return said;
    }

    std::string kept_host() const {
        std::ifstream in(config.path() + "/brakmoor/last-host");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    xtest::XServer x;
    ScratchDir config;
};

TEST_F(JoinBoxWindowTest, TheHostTypedIsJoinedAndFilledInNextTime) {
    {
        Game game(x, BRAKMOOR_GAME_PATH, "", {{"XDG_CONFIG_HOME", config.path()}}, {"--join"});
        ASSERT_TRUE(game.started());
        const auto box = x.wait_for_window_by_name(kBoxTitle, kTimeoutMs);
        ASSERT_TRUE(box) << game.process().stderr_text();
        x.focus(*box);
        for (const char* key : {"1", "2", "7", "period", "0", "period", "0", "period", "1", "Return"}) {
            ASSERT_TRUE(x.tap_key(key));
        }
        EXPECT_EQ(screen_says(game, "Connecting to 127.0.0.1:27615"), "Connecting to 127.0.0.1:27615");
        ASSERT_TRUE(x.tap_key("Escape"));
        EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    }
    EXPECT_EQ(kept_host(), "127.0.0.1");

    // Next time the box holds it already: Enter joins it again.
    {
        Game game(x, BRAKMOOR_GAME_PATH, "", {{"XDG_CONFIG_HOME", config.path()}}, {"--join"});
        const auto box = x.wait_for_window_by_name(kBoxTitle, kTimeoutMs);
        ASSERT_TRUE(box) << game.process().stderr_text();
        x.focus(*box);
        ASSERT_TRUE(x.tap_key("Return"));
        EXPECT_EQ(screen_says(game, "Connecting to 127.0.0.1:27615"), "Connecting to 127.0.0.1:27615");
        ASSERT_TRUE(x.tap_key("Escape"));
        EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    }
}

TEST_F(JoinBoxWindowTest, CancelEndsTheGameWithStatusZeroBeforeTheDialog) {
    Game game(x, BRAKMOOR_GAME_PATH, "", {{"XDG_CONFIG_HOME", config.path()}}, {"--join"});
    const auto box = x.wait_for_window_by_name(kBoxTitle, kTimeoutMs);
    ASSERT_TRUE(box) << game.process().stderr_text();
    x.focus(*box);
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    EXPECT_FALSE(std::filesystem::exists(config.path() + "/brakmoor/last-host"));
}

}  // namespace
}  // namespace flowgame
