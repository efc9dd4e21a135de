// Replays in the real game under Xvfb: a recorded match watched in the window shows the
// pictures the headless backend shows for the same replay, paused with Space and sped up
// with the Right arrow; a match that ended by lives ends on its game-over screen; and a
// match cut short by closing the window or by a signal is still kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "flow/flow.h"
#include "flow_game.h"
#include "platform/display.h"
#include "platform/gui.h"
#include "platform/headless_control.h"
#include "platform/process.h"
#include "platform/storage.h"
#include "replay/replay.h"
#include "xserver.h"

namespace flowgame {
namespace {

namespace headless = platform::headless;

std::string recording(const char* name) { return std::string(BRAKMOOR_REPLAYS_DIR) + "/" + name + ".brakmoor-replay"; }

// Filtered edges of turned images may land a few levels apart, or a pixel either way where
// the sampled alpha sits right at one half (see the display's turned scene); a picture of
// another frame differs in far more pixels than two tanks' edges.
constexpr int kTolerance = 8;
constexpr int kMostEdgePixels = 60;

// Pixels of the 800x600 `shot` farther than the tolerance from `frame`; counting stops
// past `enough`.
int far_pixels(const xtest::RgbImage& shot, const std::vector<std::uint8_t>& frame, int enough) {
    int far = 0;
    for (std::size_t i = 0; i < frame.size() && far <= enough; i += 3) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(static_cast<int>(shot.rgb[i + c]) - static_cast<int>(frame[i + c])) > kTolerance) {
                ++far;
                break;
            }
        }
    }
    return far;
}

// Where each screenshot stands in the headless replay: the frames it matches best.
struct Place {
    int fewest = std::numeric_limits<int>::max();  // far pixels at the best frames
    int first = -1, last = -1;                     // the first and last of those frames
};

GameOptions g_options;
int RunReplay() { return main_program(g_options); }

// Plays `replay_file`, a match left unfinished, on the headless backend and finds each
// shot's place among its frames; `frames` gets the number of frames presented.
std::vector<Place> places_in_headless_replay(const std::string& replay_file, const std::vector<xtest::RgbImage>& shots,
                                             int& frames) {
    std::vector<Place> places(shots.size());
    headless::reset();
    headless::script_dialog({{platform::kEventGadgetAction, "Windowed"}});
    headless::set_frame_hook([&](int frame) {
        const std::vector<std::uint8_t>& picture = headless::presented_frame();
        for (std::size_t s = 0; s < shots.size(); ++s) {
            Place& p = places[s];
            const int far = far_pixels(shots[s], picture, std::min(p.fewest, kMostEdgePixels * 10));
            if (far < p.fewest) {
                p = Place{far, frame, frame};
            } else if (far == p.fewest) {
                p.last = frame;
            }
        }
        frames = frame + 1;
    });
    g_options = GameOptions{};
    g_options.replay_file = replay_file;
    EXPECT_EQ(headless::run_program(RunReplay), platform::exit_status::ok);
    headless::set_frame_hook(nullptr);
    return places;
}

class ReplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }

    // The window's picture once two screenshots a moment apart agree (the replay is paused).
    xtest::RgbImage settled(xtest::WindowId window) {
        xtest::RgbImage before, now;
        const bool held = xtest::wait_until(
            [&] {
                before = now;
                now = x.capture_window(window);
                return !now.empty() && now.width == 800 && before.rgb == now.rgb;
            },
            kTimeoutMs, 200);
        return held ? now : xtest::RgbImage{};
    }

    // Starts `arguments` through the dialog's "Windowed" and returns the display window.
    std::optional<xtest::WindowId> start(Game& game) {
        if (!game.started()) return std::nullopt;
        const auto dialog = game.dialog();
        if (!dialog || !game.click(*dialog, "Windowed")) return std::nullopt;
        return game.display(*dialog);
    }

    void save(const xtest::RgbImage& shot, const std::string& name) {
        std::filesystem::create_directories(REPLAY_SHOT_DIR);
        shot.save_png(std::string(REPLAY_SHOT_DIR) + "/" + name + ".png");
    }

    xtest::XServer x;
};

TEST_F(ReplayWindowTest, TheWindowShowsTheHeadlessReplaysPicturesPausedAndSpedUp) {
    const std::string file = recording("map1-random");
    Game game(x, BRAKMOOR_GAME_PATH, "", {}, {"--replay=" + file});
    const auto window = start(game);
    ASSERT_TRUE(window) << game.process().stderr_text();

    // Space, and the picture once it holds still; kept beside the test's output.
    const auto pause_and_look = [&](const char* name) {
        xtest::RgbImage shot;
        if (x.tap_key("space")) shot = settled(*window);
        save(shot, name);
        return shot;
    };
    pause_ms(1000);
    const xtest::RgbImage paused = pause_and_look("replay_paused");
    ASSERT_FALSE(paused.empty()) << "the replay did not pause";
    ASSERT_TRUE(x.tap_key("space"));
    ASSERT_TRUE(x.key_down("Right"));
    pause_ms(1500);
    ASSERT_TRUE(x.key_up("Right"));
    const xtest::RgbImage later = pause_and_look("replay_later");
    ASSERT_FALSE(later.empty()) << "the replay did not pause again";

    // Resumed at four times the speed it runs to its end; the match was left unfinished, so
    // the game ends there as it did.
    ASSERT_TRUE(x.tap_key("space"));
    ASSERT_TRUE(x.key_down("Right"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
    x.key_up("Right");

    register_embedded_images();
    register_embedded_sounds();
    int frames = 0;
    const std::vector<Place> places = places_in_headless_replay(file, {paused, later}, frames);
    std::printf("paused at headless frame %d-%d (%d pixels off), later at %d-%d (%d pixels off), of %d\n",
                places[0].first, places[0].last, places[0].fewest, places[1].first, places[1].last, places[1].fewest,
                frames);
    EXPECT_EQ(frames, 3600) << "the headless replay shows each of the match's frames once";
    EXPECT_LE(places[0].fewest, kMostEdgePixels);
    EXPECT_LE(places[1].fewest, kMostEdgePixels);
    // A second and a half at four times the speed: far more than a second's frames on, even
    // on a machine that draws slowly.
    EXPECT_GT(places[1].first, places[0].last + 60);
}

// A match that ended by lives: after its last frame the game-over screen naming the winner,
// then Esc ends the game.
TEST_F(ReplayWindowTest, AMatchThatEndedByLivesEndsOnItsGameOverScreen) {
    const std::string file = recording("map3-hard");
    Game game(x, BRAKMOOR_GAME_PATH, "", {}, {"--replay=" + file});
    const auto window = start(game);
    ASSERT_TRUE(window) << game.process().stderr_text();
    const TextPicture red_won = TextPicture{}
                                    .text("Game Over", 0, 0, kWhite)
                                    .text("Red Wins!", 0, 10, kRed)
                                    .text("Press 'P' to watch it again", 0, 30, kWhite)
                                    .text("Press 'Esc' to quit", 0, 60, kWhite);
    const xtest::RgbImage over =
        game.wait_for_screen([&](const xtest::RgbImage& s) { return red_won.differences(s, 800, 100) == 0; }, 120000);
    ASSERT_FALSE(over.empty()) << "no game-over screen naming red";
    save(over, "replay_game_over");
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

// Closing the window or a signal in the middle of a match still keeps it, as a match left
// unfinished, under the data home the harness gives the game.
TEST_F(ReplayWindowTest, AMatchCutShortByTheWindowOrASignalIsKept) {
    register_embedded_images();
    struct Case {
        const char* name;
        int status;
    };
    for (const Case c : {Case{"close", platform::exit_status::ok}, Case{"SIGTERM", 128 + SIGTERM}}) {
        SCOPED_TRACE(c.name);
        Game game(x, BRAKMOOR_GAME_PATH, "");
        ASSERT_TRUE(game.start_windowed());
        const auto window = x.wait_for_window_of_pid(game.process().pid(), kTimeoutMs);
        ASSERT_TRUE(window);
        ASSERT_TRUE(x.tap_key("1"));
        ASSERT_TRUE(x.key_down("q"));
        pause_ms(800);
        if (std::string(c.name) == "close") {
            ASSERT_TRUE(x.send_close_request(*window));
        } else {
            ASSERT_EQ(::kill(game.process().pid(), SIGTERM), 0);
        }
        EXPECT_TRUE(game.ends_with(c.status));
        x.key_up("q");

        const std::string dir = game.process().dir() + "/data/brakmoor/replays";
        const std::vector<std::string> kept = platform::list_directory(dir);
        ASSERT_EQ(kept.size(), 1u) << dir;
        std::string why;
        const std::optional<replay::Replay> replay = replay::Load(dir + "/" + kept[0], &why);
        ASSERT_TRUE(replay) << why;
        EXPECT_EQ(replay->end, replay::End::abandoned);
        EXPECT_GT(replay->frames, 10u);
        EXPECT_NE(replay->changes.size(), 0u) << "green's drive is in it";
    }
}

}  // namespace
}  // namespace flowgame
