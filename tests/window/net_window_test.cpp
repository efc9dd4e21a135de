// Two real games, each under its own X server, play a network match over loopback: keys
// pressed on each machine drive that machine's own tank, and both screens show it. The one
// who joins has no map files at all and plays the host's arena. Pads do the same as keys,
// on the screens of the network game too.
#include <linux/input.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../netplay/child.h"
#include "fake_pads.h"
#include "map_files.h"
#include "flow_game.h"
#include "platform/process.h"

namespace flowgame {
namespace {

struct Spot {
    int x = -1;
    int y = -1;
    int pixels = 0;
};

// Where a tank stands: the middle of its turret's pixels, below the life icons (whose small
// turrets share the colour).
Spot turret(const xtest::RgbImage& shot, Pixel colour) {
    long sx = 0, sy = 0;
    Spot s;
    for (int y = 40; y < std::min(shot.height, 600); ++y) {
        for (int x = 0; x < std::min(shot.width, 800); ++x) {
            if (shot.at(x, y) == colour) {
                sx += x;
                sy += y;
                ++s.pixels;
            }
        }
    }
    if (s.pixels > 0) {
        s.x = static_cast<int>(sx / s.pixels);
        s.y = static_cast<int>(sy / s.pixels);
    }
    return s;
}
constexpr Pixel kGreenTurret{81, 218, 94};
constexpr Pixel kRedTurret{255, 44, 84};

// An open field walled round.
std::string duel_map() { return mapfiles::walled_field(); }

::testing::AssertionResult open_window(Game& game) {
    if (!game.started()) return ::testing::AssertionFailure() << "did not start";
    auto d = game.dialog();
    if (!d) return ::testing::AssertionFailure() << "no dialog";
    if (!game.click(*d, "Windowed")) return ::testing::AssertionFailure() << "cannot click";
    if (!game.display(*d)) return ::testing::AssertionFailure() << "no display";
    return ::testing::AssertionSuccess();
}

// Both tanks where `seen` says, on a screen.
bool tanks(const xtest::RgbImage& shot, const std::function<bool(Spot, Spot)>& seen) {
    const Spot g = turret(shot, kGreenTurret);
    const Spot r = turret(shot, kRedTurret);
    return g.pixels > 20 && r.pixels > 20 && seen(g, r);
}

// Two machines: each game under its own X server, run from a copy of its own; the host has
// the open field as map 1, the one who joins no map files at all.
class NetWindowTest : public ::testing::Test {
protected:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts both games, with the environments given (a pad's stand-in), the joiner calling
    // the host on loopback, and opens both windows.
    void StartGames(const Environment& host_env = {}, const Environment& join_env = {}) {
        ASSERT_TRUE(host_x_.ok()) << host_x_.error();
        ASSERT_TRUE(join_x_.ok()) << join_x_.error();
        host_copy_.map(1, duel_map());
        const std::string port = std::to_string(net_test::FreeUdpPort());
        host_.emplace(host_x_, host_copy_.executable(), host_copy_.dir(), host_env,
                      std::vector<std::string>{"--host=" + port, "--no-port-mapping"});
        join_.emplace(join_x_, join_copy_.executable(), join_copy_.dir(), join_env,
                      std::vector<std::string>{"--join=127.0.0.1:" + port});
        ASSERT_TRUE(open_window(*host_));
        ASSERT_TRUE(open_window(*join_));
    }

    // Once the host's screen asks for the map and the joiner's says the host is choosing it,
    // `choose_first_arena` presses the host's choice; then both screens show both tanks at
    // their starts.
    void ReachTheMatch(const std::function<bool()>& choose_first_arena) {
        const TextPicture choose = TextPicture{}.text("Choose map (1-3)", 0, 0, kWhite);
        ASSERT_FALSE(host_->wait_for_screen([&](const auto& s) { return choose.differences(s, 128, 16) == 0; }).empty());
        const TextPicture host_chooses = TextPicture{}.text("The host is choosing the map", 0, 0, kWhite);
        ASSERT_FALSE(
            join_->wait_for_screen([&](const auto& s) { return host_chooses.differences(s, 224, 16) == 0; }).empty());
        ASSERT_TRUE(choose_first_arena());
        const auto at_start = [](Spot g, Spot r) {
            return std::abs(g.x - 100) <= 3 && std::abs(g.y - 300) <= 3 && std::abs(r.x - 700) <= 3 &&
                   std::abs(r.y - 300) <= 3;
        };
        for (Game* game : {&*host_, &*join_}) {
            ASSERT_FALSE(game->wait_for_screen([&](const auto& s) { return tanks(s, at_start); }).empty())
                << (game == &*host_ ? "host" : "joiner");
        }
    }

    xtest::XServer host_x_;
    xtest::XServer join_x_;
    GameCopy host_copy_{BRAKMOOR_GAME_PATH};
    GameCopy join_copy_{BRAKMOOR_GAME_PATH};
    // Where a test's pads plug in (the evdev stand-in), for the games that are given them.
    FakeInputDir host_input_;
    FakeInputDir join_input_;
    // The games end before their copies, pads and X servers go.
    std::optional<Game> host_;
    std::optional<Game> join_;
};

TEST_F(NetWindowTest, KeysOnEachMachineDriveTheirOwnTankOnBothScreens) {
    ASSERT_NO_FATAL_FAILURE(StartGames());
    Game& host = *host_;
    Game& join = *join_;
    xtest::XServer& host_x = host_x_;
    xtest::XServer& join_x = join_x_;
    ASSERT_NO_FATAL_FAILURE(ReachTheMatch([&] { return host_x.tap_key("1"); }));

    // The one who joined holds Q, a key of the green set: their own tank, red, drives up,
    // until their screen shows it 40 pixels up (20 frames).
    const auto red_went_up = [](Spot g, Spot r) {
        return std::abs(g.x - 100) <= 3 && std::abs(g.y - 300) <= 3 && std::abs(r.x - 700) <= 3 && r.y < 260;
    };
    ASSERT_TRUE(join_x.key_down("q"));
    const bool red_drove = !join.wait_for_screen([&](const auto& s) { return tanks(s, red_went_up); }).empty();
    ASSERT_TRUE(join_x.key_up("q"));
    ASSERT_TRUE(red_drove) << "joiner";
    for (Game* game : {&join, &host}) {
        const xtest::RgbImage shot = game->wait_for_screen([&](const auto& s) { return tanks(s, red_went_up); });
        ASSERT_FALSE(shot.empty()) << (game == &host ? "host" : "joiner");
    }

    // The host holds ], a key of the red set: their own tank, green, drives up, until
    // their screen shows it 40 pixels up.
    const auto green_went_up = [](Spot g, Spot r) { return std::abs(g.x - 100) <= 3 && g.y < 260 && r.y < 260; };
    ASSERT_TRUE(host_x.key_down("bracketright"));
    const bool green_drove = !host.wait_for_screen([&](const auto& s) { return tanks(s, green_went_up); }).empty();
    ASSERT_TRUE(host_x.key_up("bracketright"));
    ASSERT_TRUE(green_drove) << "host";
    Spot red_on[2];
    int i = 0;
    for (Game* game : {&host, &join}) {
        const xtest::RgbImage shot = game->wait_for_screen([&](const auto& s) { return tanks(s, green_went_up); });
        ASSERT_FALSE(shot.empty()) << (game == &host ? "host" : "joiner");
        shot.save_png(std::string(NET_SHOT_DIR) + (game == &host ? "/net_host.png" : "/net_join.png"));
        red_on[i++] = turret(shot, kRedTurret);
    }
    // Red stood still meanwhile, at the same place on both screens.
    EXPECT_EQ(red_on[0].y, red_on[1].y);

    // Esc on the joiner ends both: the host hears that the other player left.
    ASSERT_TRUE(join_x.tap_key("Escape"));
    const TextPicture left = TextPicture{}.text("The other player left", 0, 0, kWhite);
    const xtest::RgbImage told = host.wait_for_screen([&](const auto& s) { return left.differences(s, 168, 16) == 0; }, 10000);
    EXPECT_FALSE(told.empty()) << host.process().stderr_text();
    EXPECT_TRUE(join.ends_with(platform::exit_status::ok));
    EXPECT_TRUE(host.ends_with(platform::exit_status::ok));
}

// Each machine has a pad (the evdev stand-in under each game). The host's X chooses the
// arena, each pad's A drives its own machine's tank on both screens, and Back on the joiner's
// pad leaves the game for both.
TEST_F(NetWindowTest, PadsOnEachMachineAnswerTheScreensAndDriveTheirOwnTank) {
    ASSERT_TRUE(host_input_.ok() && join_input_.ok());
    ASSERT_NO_FATAL_FAILURE(
        StartGames(host_input_.environment(FAKE_EVDEV_PATH), join_input_.environment(FAKE_EVDEV_PATH)));
    Game& host = *host_;
    Game& join = *join_;
    FakePad host_pad(host_input_, 0), join_pad(join_input_, 0);
    ASSERT_TRUE(host_pad.plug());
    ASSERT_TRUE(join_pad.plug());
    ASSERT_NO_FATAL_FAILURE(ReachTheMatch([&] { return host_pad.press(BTN_X); }));  // arena 1
    ASSERT_TRUE(host_pad.release(BTN_X));

    // The joiner's A, held until their screen shows red 40 pixels up: red drives up, on
    // both screens; green stays.
    const auto red_went_up = [](Spot g, Spot r) {
        return std::abs(g.x - 100) <= 3 && std::abs(g.y - 300) <= 3 && std::abs(r.x - 700) <= 3 && r.y < 260;
    };
    ASSERT_TRUE(join_pad.press(BTN_A));
    const bool red_drove = !join.wait_for_screen([&](const auto& s) { return tanks(s, red_went_up); }).empty();
    ASSERT_TRUE(join_pad.release(BTN_A));
    ASSERT_TRUE(red_drove) << "joiner";
    for (Game* game : {&join, &host}) {
        ASSERT_FALSE(game->wait_for_screen([&](const auto& s) { return tanks(s, red_went_up); }).empty())
            << (game == &host ? "host" : "joiner");
    }

    // The host's A, held until their screen shows green 40 pixels up: green drives up, on
    // both screens.
    const auto green_went_up = [](Spot g, Spot r) { return std::abs(g.x - 100) <= 3 && g.y < 260 && r.y < 260; };
    ASSERT_TRUE(host_pad.press(BTN_A));
    const bool green_drove = !host.wait_for_screen([&](const auto& s) { return tanks(s, green_went_up); }).empty();
    ASSERT_TRUE(host_pad.release(BTN_A));
    ASSERT_TRUE(green_drove) << "host";
    for (Game* game : {&host, &join}) {
        ASSERT_FALSE(game->wait_for_screen([&](const auto& s) { return tanks(s, green_went_up); }).empty())
            << (game == &host ? "host" : "joiner");
    }

    // Back on the joiner's pad leaves: the host hears that the other player left.
    ASSERT_TRUE(join_pad.press(BTN_SELECT));
    const TextPicture left = TextPicture{}.text("The other player left", 0, 0, kWhite);
    const xtest::RgbImage told = host.wait_for_screen([&](const auto& s) { return left.differences(s, 168, 16) == 0; }, 10000);
    EXPECT_FALSE(told.empty()) << host.process().stderr_text();
    EXPECT_TRUE(join.ends_with(platform::exit_status::ok));
    // Any pad button answers the host's message, long before it would close by itself (4 s).
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_pad.press(BTN_B));
    EXPECT_TRUE(host.ends_with(platform::exit_status::ok));
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(2500));
}

// The joiner's game is stopped mid-match (SIGSTOP, by its id): the host's match stands
// still and, after a quarter of a second, says so over the frozen picture with the seconds
// waited; Esc leaves at once. The joiner, let go, hears that the host left.
TEST_F(NetWindowTest, AStalledMatchSaysSoAndEscLeavesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartGames());
    Game& host = *host_;
    Game& join = *join_;
    xtest::XServer& host_x = host_x_;
    ASSERT_NO_FATAL_FAILURE(ReachTheMatch([&] { return host_x.tap_key("1"); }));

    const int joiner = join.process().pid();
    ASSERT_EQ(::kill(joiner, SIGSTOP), 0);
    // Every pixel of the line's letters white, centred (8 pixels a letter) at y 50; the
    // seconds count from 0.
    const auto says = [](const std::string& line) {
        const TextPicture picture = TextPicture{}.text(line, (800 - 8 * static_cast<int>(line.size())) / 2, 50, kWhite);
        return [picture](const xtest::RgbImage& s) {
            int letters = 0;
            for (int y = 50; y < 66; ++y) {
                for (int x = 0; x < 800; ++x) {
                    if (!(picture.at(x, y) == kWhite)) continue;
                    if (!(s.at(x, y) == kWhite)) return false;
                    ++letters;
                }
            }
            return letters > 0;
        };
    };
    const auto stopped = std::chrono::steady_clock::now();
    const xtest::RgbImage waiting = host.wait_for_screen(says("Waiting for the other player... 0 s (Esc leaves)"), 5000);
    const auto shown_after = std::chrono::steady_clock::now() - stopped;
    EXPECT_FALSE(waiting.empty()) << "no word of the wait";
    EXPECT_GE(shown_after, std::chrono::milliseconds(200));
    // The count goes on while the other side stays silent.
    EXPECT_FALSE(host.wait_for_screen(says("Waiting for the other player... 2 s (Esc leaves)"), 6000).empty());
    if (!waiting.empty()) waiting.save_png(std::string(NET_SHOT_DIR) + "/net_stalled.png");
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_x.tap_key("Escape"));
    EXPECT_TRUE(host.ends_with(platform::exit_status::ok));
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(2000));
    ASSERT_EQ(::kill(joiner, SIGCONT), 0);
    const TextPicture left = TextPicture{}.text("The other player left", 0, 0, kWhite);
    EXPECT_FALSE(join.wait_for_screen([&](const auto& s) { return left.differences(s, 168, 16) == 0; }, 10000).empty());
    EXPECT_TRUE(join.ends_with(platform::exit_status::ok));
}

}  // namespace
}  // namespace flowgame
