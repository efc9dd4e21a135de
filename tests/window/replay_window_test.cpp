// Replays in the real game under Xvfb: a recorded match watched in the window shows the
// pictures the headless backend shows for the same replay, paused with Space and sped up
// with the Right arrow; a match that ended by lives ends on its game-over screen; and a
// match cut short by closing the window or by a signal is still kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "screen_text.h"
#include "scratch_dir.h"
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

// The top row of blocks between the two rows of life icons, where a watched replay's
// caption stands: what it says there ("PAUSED" in the window, not in the headless run) is
// read on its own, and the pictures are compared without it.
constexpr int kStripLeft = 136, kStripRight = 664, kStripBottom = 25;
bool in_strip(std::size_t pixel) {
    const std::size_t x = pixel % 800, y = pixel / 800;
    return y < kStripBottom && x >= kStripLeft && x < kStripRight;
}

// Pixels of the 800x600 `shot` farther than the tolerance from `frame`, but for the
// caption's strip; counting stops past `enough`.
int far_pixels(const xtest::RgbImage& shot, const std::vector<std::uint8_t>& frame, int enough) {
    int far = 0;
    for (std::size_t i = 0; i < frame.size() && far <= enough; i += 3) {
        if (in_strip(i / 3)) continue;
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

    // The window's picture once two screenshots a few of the game's frames apart agree (the
    // replay is paused).
    xtest::RgbImage settled(xtest::WindowId window) {
        xtest::RgbImage before, now;
        long before_frame = -1, now_frame = -1;
        const bool held = xtest::wait_until(
            [&] {
                before = now;
                before_frame = now_frame;
                now = x.capture_window(window, now_frame);
                return !now.empty() && now.width == 800 && before.rgb == now.rgb && now_frame - before_frame >= 3;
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

    // What the caption of `shot` says: its yellow pixels read through the glyph sheet.
    static std::string caption(const xtest::RgbImage& shot) {
        if (shot.empty()) return "(no picture)";
        const auto yellow = [&](int px, int py) {
            const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(shot.width) + px) * 3;
            return shot.rgb[at] >= 200 && shot.rgb[at + 1] >= 200 && shot.rgb[at + 2] <= 60;
        };
        return screentext::read_line(yellow, kStripLeft, 0, kStripRight, kStripBottom);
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
    ASSERT_TRUE(game.wait_for_frames(60));
    const xtest::RgbImage paused = pause_and_look("replay_paused");
    ASSERT_FALSE(paused.empty()) << "the replay did not pause";
    ASSERT_TRUE(x.tap_key("space"));
    ASSERT_TRUE(x.key_down("Right"));
    ASSERT_TRUE(game.wait_for_frames(90));  // a second and a half at 60 frames a second
    ASSERT_TRUE(x.key_up("Right"));
    const xtest::RgbImage later = pause_and_look("replay_later");
    ASSERT_FALSE(later.empty()) << "the replay did not pause again";

    // Resumed at four times the speed it runs to its end; the match was left unfinished, so
    // the game ends there as it did: within the 900 frames that the rest of its 3600 take
    // at four a frame (and a few before the game takes Right in), however long a loaded
    // machine takes to draw them.
    ASSERT_TRUE(x.tap_key("space"));
    ASSERT_TRUE(x.key_down("Right"));
    const long resumed = game.frames();
    xtest::wait_until([&] { return !game.process().running() || game.frames() > resumed + 960; }, 5 * kTimeoutMs,
                      50);
    EXPECT_FALSE(game.process().running()) << "still playing " << game.frames() - resumed << " frames on";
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
    // 90 frames drawn at four times the speed: far more than a second's frames on, even
    // when the first few were drawn before the game took the key in.
    EXPECT_GT(places[1].first, places[0].last + 60);
}

// The caption over the top row says what is watched, how far it stands and how fast it goes,
// read through the glyph sheet: at 1x, paused, with Right held at 4x and Left at 1/4x.
TEST_F(ReplayWindowTest, TheCaptionSaysTheTimeTheSpeedAndThePause) {
    const std::string file = recording("map1-random");  // a minute, left unfinished
    Game game(x, BRAKMOOR_GAME_PATH, "", {}, {"--replay=" + file});
    const auto window = start(game);
    ASSERT_TRUE(window) << game.process().stderr_text();
    // "REPLAY  00:ss / 01:00" and what follows, the seconds whatever they are by then.
    const auto says = [](const std::string& text, const std::string& more) {
        return text.size() == 21 + more.size() && text.starts_with("REPLAY  00:") &&
               text.substr(13, 8) == " / 01:00" && text.substr(21) == more && std::isdigit(text[11]) &&
               std::isdigit(text[12]);
    };
    const auto shows = [&](const std::string& more) {
        std::string last;
        xtest::wait_until(
            [&] {
                last = caption(x.capture_window(*window));
                return says(last, more);
            },
            kTimeoutMs, 50);
        return last;
    };
    pause_ms(500);
    const std::string normal = shows("");
    EXPECT_TRUE(says(normal, "")) << normal;

    ASSERT_TRUE(x.tap_key("space"));
    const std::string paused = shows("  PAUSED");
    EXPECT_TRUE(says(paused, "  PAUSED")) << paused;
    const xtest::RgbImage still = settled(*window);
    save(still, "replay_caption_paused");
    EXPECT_EQ(caption(still), paused) << "the time went on while paused";
    ASSERT_TRUE(x.tap_key("space"));

    ASSERT_TRUE(x.key_down("Right"));
    const std::string fast = shows("  4x");
    save(x.capture_window(*window), "replay_caption_fast");
    ASSERT_TRUE(x.key_up("Right"));
    EXPECT_TRUE(says(fast, "  4x")) << fast;

    ASSERT_TRUE(x.key_down("Left"));
    const std::string slow = shows("  1/4x");
    save(x.capture_window(*window), "replay_caption_slow");
    ASSERT_TRUE(x.key_up("Left"));
    EXPECT_TRUE(says(slow, "  1/4x")) << slow;

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

// Paused, Page Down goes ten seconds on and Page Up back: each picture is the one the
// headless replay shows 600 frames later or at the same frame; Home and one step with `.`
// show the replay's first frame.
TEST_F(ReplayWindowTest, PageDownPageUpAndHomeShowTheHeadlessReplaysPictureThere) {
    const std::string file = recording("map1-random");
    Game game(x, BRAKMOOR_GAME_PATH, "", {}, {"--replay=" + file});
    const auto window = start(game);
    ASSERT_TRUE(window) << game.process().stderr_text();
    pause_ms(1500);
    ASSERT_TRUE(x.tap_key("space"));
    const xtest::RgbImage paused = settled(*window);
    ASSERT_FALSE(paused.empty()) << "the replay did not pause";
    ASSERT_TRUE(x.tap_key("Next"));
    ASSERT_TRUE(x.sync_input());
    pause_ms(300);
    const xtest::RgbImage on = settled(*window);
    save(on, "replay_page_down");
    ASSERT_TRUE(x.tap_key("Prior"));
    ASSERT_TRUE(x.sync_input());
    pause_ms(300);
    const xtest::RgbImage back = settled(*window);
    save(back, "replay_page_up");
    ASSERT_TRUE(x.tap_key("Home"));
    ASSERT_TRUE(x.tap_key("period"));
    ASSERT_TRUE(x.sync_input());
    pause_ms(300);
    const xtest::RgbImage start_again = settled(*window);
    save(start_again, "replay_home");
    const std::string at_start = caption(start_again);
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));

    EXPECT_EQ(at_start, "REPLAY  00:00 / 01:00  PAUSED");
    register_embedded_images();
    register_embedded_sounds();
    int frames = 0;
    const std::vector<Place> places = places_in_headless_replay(file, {paused, on, back, start_again}, frames);
    for (const Place& p : places) {
        std::printf("at headless frames %d-%d (%d pixels off)\n", p.first, p.last, p.fewest);
        EXPECT_LE(p.fewest, kMostEdgePixels);
    }
    // A picture may repeat over a few frames (nothing moved): the places overlap as ranges.
    const auto overlap = [](const Place& a, int shift, const Place& b) {
        return a.first + shift <= b.last && b.first <= a.last + shift;
    };
    EXPECT_TRUE(overlap(places[0], 600, places[1])) << "Page Down went elsewhere than ten seconds on";
    EXPECT_TRUE(overlap(places[0], 0, places[2])) << "Page Up did not come back to the same frame";
    EXPECT_EQ(places[3].first, 0) << "Home and a step did not show the first frame";
}

// --replay=last watches the newest automatic save under the data home: the caption gives
// its length, which no older save there shares.
TEST_F(ReplayWindowTest, ReplayLastWatchesTheNewestAutomaticSave) {
    const ScratchDir home;
    ASSERT_TRUE(home.ok());
    const std::string kept = home.path() + "/brakmoor/replays";
    std::filesystem::create_directories(kept);
    std::filesystem::copy_file(recording("map1-random"), kept + "/2026-12-14_10-00-00.brakmoor-replay");
    std::filesystem::copy_file(recording("map3-hard"), kept + "/2026-12-13_09-00-00.brakmoor-replay");
    Game game(x, BRAKMOOR_GAME_PATH, "", {{"XDG_DATA_HOME", home.path()}}, {"--replay=last"});
    const auto window = start(game);
    ASSERT_TRUE(window) << game.process().stderr_text();
    std::string seen;
    const bool newest = xtest::wait_until(
        [&] {
            seen = caption(x.capture_window(*window));
            return seen.ends_with(" / 01:00");
        },
        kTimeoutMs, 50);
    EXPECT_TRUE(newest) << seen;
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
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
    // It comes after the match's last frame, however slowly a loaded machine draws them: the
    // wait ends without it some 10 s of frames past that.
    register_embedded_images();
    std::string why;
    const std::optional<replay::Replay> match = replay::Load(file, &why);
    ASSERT_TRUE(match) << why;
    const long last = static_cast<long>(match->frames) + 600;
    const xtest::RgbImage over = game.wait_for_screen(
        [&](const xtest::RgbImage& s) { return red_won.differences(s, 800, 100) == 0 || game.last_frame() > last; },
        5 * kTimeoutMs);
    ASSERT_FALSE(over.empty() || red_won.differences(over, 800, 100) != 0)
        << "no game-over screen naming red by frame " << game.last_frame();
    std::printf("the game-over screen seen in the display's frame %ld; the match had %u\n", game.last_frame(),
                match->frames);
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
        const TextPicture choose = choose_map_screen();
        ASSERT_FALSE(game.wait_for_screen([&](const auto& s) { return choose.differences(s, 800, 600) > 0; }).empty())
            << "no match";
        ASSERT_TRUE(x.key_down("q"));
        ASSERT_TRUE(game.wait_for_frames(48));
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
