// Replays in the whole program on the headless backend: every match is kept under the data
// home, --record keeps it where the player says, and --replay shows it again picture for
// picture and sound for sound, with its controls; trouble keeping a replay never stops play,
// and a replay that cannot be used is refused before the dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_fixture.h"
#include "platform/process.h"
#include "platform/storage.h"
#include "replay/replay.h"
#include "support/screen_text.h"

namespace flowtest {
namespace {

GameOptions g_options;
int RunGame() { return main_program(g_options); }

constexpr int kFirstMatchFrame = 2;  // presented frames 0 and 1 are the arena choice
constexpr int kRight = 39, kSpace = 32, kLeft = 37, kPeriod = 190, kHome = 36, kPageUp = 33, kPageDown = 34;

// Green faces red and fires five shots 300 frames apart, each of which hits (see the whole
// matches of flow_match_test): the match ends by lives after about 1300 frames.
Timeline GreenWins() {
    Timeline t;
    t.tap(0, key::digit1);
    t.tap(kFirstMatchFrame, key::green_right).tap(kFirstMatchFrame + 1, key::green_right);
    for (int shot = 0; shot < 5; ++shot) {
        const int at = kFirstMatchFrame + 10 + 300 * shot;
        t.press(at, key::green_forward).tap(at, key::green_fire).release(at + 1, key::green_forward);
    }
    // Red turns to face green and drives a little towards it, still in the line of fire, so
    // both tanks' inputs are in the replay.
    t.tap(30, key::red_left).tap(31, key::red_left).press(40, key::red_forward).release(60, key::red_forward);
    return t;
}

// What a run showed: a hash of every presented frame and what its caption said, and the
// sounds with their frames.
struct Shown {
    std::vector<std::size_t> pictures;
    std::vector<std::string> captions;
    std::vector<headless::SoundPlayed> sounds;
    int game_over = -1;  // the first frame that showed the game-over screen
    std::string again;   // what its third line said P does
};

// The game-over screen's third line, when it is one of the two it may be.
std::string again_line() {
    for (const char* line : {"Press 'P' to play again", "Press 'P' to watch it again"}) {
        Picture expected;
        expected.text(line, 0, 30, kWhite);
        if (expected.differences(0, 30, 8 * 26, 46) == 0) return line;
    }
    return "?";
}

// The top row of blocks between the two rows of life icons, where a watched replay's
// caption stands.
constexpr int kStripLeft = 136, kStripRight = 664, kStripBottom = 25;

// A hash of the presented frame but for the caption's strip, which a live match shows as
// blocks and a watched replay covers with its caption.
std::size_t picture_hash() {
    std::vector<std::uint8_t> frame = headless::presented_frame();
    for (int y = 0; y < kStripBottom; ++y) {
        for (int x = kStripLeft; x < kStripRight; ++x) {
            for (int c = 0; c < 3; ++c) frame[(static_cast<std::size_t>(y) * 800 + x) * 3 + c] = 0;
        }
    }
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
}

// The caption the presented frame shows in its strip, in yellow: empty when none.
std::string caption() {
    const std::vector<std::uint8_t>& frame = headless::presented_frame();
    const auto yellow = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 800 + x) * 3;
        return frame[at] == 255 && frame[at + 1] == 255 && frame[at + 2] == 0;
    };
    return screentext::read_line(yellow, kStripLeft, 0, kStripRight, kStripBottom);
}

// "REPLAY  m:ss / m:ss" after `played` of `frames` frames, written as a person reads it.
std::string replay_caption(int played, int frames) {
    const auto time = [](int f) {
        const int s = f / 60;
        return std::string(1, static_cast<char>('0' + s / 600)) + static_cast<char>('0' + s / 60 % 10) + ":" +
               static_cast<char>('0' + s % 60 / 10) + static_cast<char>('0' + s % 10);
    };
    return "REPLAY  " + time(played) + " / " + time(frames);
}

class ReplayFlow : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteMap(1, std::string(767, '0') + "1");
        g_options = GameOptions{};
    }

    // Runs the game with `options`; Esc on the game-over screen, when it comes.
    Shown Play(const GameOptions& options, const Timeline& timeline, int expected_status = platform::exit_status::ok,
               std::function<void(int)> also = nullptr) {
        g_options = options;
        Shown shown;
        const auto watch = [&](int frame) {
            shown.pictures.push_back(picture_hash());
            shown.captions.push_back(caption());
            if (shown.game_over < 0 && shows_game_over()) {
                shown.game_over = frame;
                shown.again = again_line();
                headless::tap_key(key::esc);
            }
            if (also) also(frame);
        };
        EXPECT_EQ(Run({pressed("Windowed")}, timeline, watch, 6000, RunGame), expected_status);
        shown.sounds = headless::sounds_played();
        return shown;
    }

    std::uint32_t replay_frames(const std::string& name) {
        return Read(replays_dir() + "/" + name).frames;
    }

    std::vector<std::string> Replays() const {
        std::vector<std::string> names = platform::list_directory(replays_dir());
        std::sort(names.begin(), names.end());
        return names;
    }

    replay::Replay Read(const std::string& path) {
        std::string why;
        std::optional<replay::Replay> replay = replay::Load(path, &why);
        EXPECT_TRUE(replay) << why;
        return replay.value_or(replay::Replay{});
    }
};

// The match as played and as watched: the same pictures from the match's first frame up to
// the game-over screen (whose last line offers to watch the match again instead of playing
// again), and the same sounds in the same frames.
TEST_F(ReplayFlow, AKeptMatchIsWatchedAgainPictureForPictureAndSoundForSound) {
    const Shown played = Play({}, GreenWins());
    ASSERT_GT(played.game_over, 0) << "the match never ended";
    // Kept when the match ended, named by the clock's date and time then.
    const std::vector<std::string> kept = Replays();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].starts_with("2026-01-01_00-00-")) << kept[0];
    EXPECT_TRUE(kept[0].ends_with(".brakmoor-replay")) << kept[0];
    const replay::Replay replay = Read(replays_dir() + "/" + kept[0]);
    EXPECT_EQ(replay.end, replay::End::by_lives);
    EXPECT_EQ(replay.about.map, std::string(767, '0') + "1");
    EXPECT_FALSE(replay.about.computer);
    EXPECT_EQ(replay.about.game_version, BRAKMOOR_VERSION);
    // The frame of the last hit is updated but never shown.
    EXPECT_EQ(static_cast<int>(replay.frames), played.game_over - kFirstMatchFrame + 1);
    EXPECT_TRUE(headless::warnings().empty());

    headless::reset();
    headless::set_data_home(data_home());
    GameOptions watch;
    watch.replay_file = replays_dir() + "/" + kept[0];
    const Shown watched = Play(watch, Timeline{});
    EXPECT_EQ(Replays().size(), 1u) << "watching a replay kept another";

    ASSERT_EQ(watched.game_over, static_cast<int>(replay.frames) - 1);
    const std::vector<std::size_t> match(played.pictures.begin() + kFirstMatchFrame, played.pictures.end());
    ASSERT_EQ(watched.pictures.size(), match.size());
    // The same pictures to the game-over screen, which says what P does there.
    for (std::size_t i = 0; i + 1 < match.size(); ++i) {
        ASSERT_EQ(watched.pictures[i], match[i]) << "the pictures part at frame " << i << " of the match";
    }
    EXPECT_EQ(played.again, "Press 'P' to play again");
    EXPECT_EQ(watched.again, "Press 'P' to watch it again");
    // The caption says what the replay is and how far it stands; the live match showed none.
    for (std::size_t i = 0; i < played.captions.size(); ++i) {
        ASSERT_EQ(played.captions[i], "") << "a caption in the live match's frame " << i;
    }
    const int frames = static_cast<int>(replay.frames);
    EXPECT_EQ(replay_caption(0, frames).substr(0, 16), "REPLAY  00:00 / ");
    for (int i = 0; i < watched.game_over; ++i) {
        ASSERT_EQ(watched.captions[static_cast<std::size_t>(i)], replay_caption(i + 1, frames)) << "frame " << i;
    }
    EXPECT_EQ(watched.captions[static_cast<std::size_t>(watched.game_over)], "") << "on the game-over screen";
    ASSERT_EQ(watched.sounds.size(), played.sounds.size());
    EXPECT_GE(played.sounds.size(), 11u) << "five shots, five explosions and the sting";
    for (std::size_t i = 0; i < played.sounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(watched.sounds[i].name, played.sounds[i].name);
        EXPECT_EQ(watched.sounds[i].x, played.sounds[i].x);
        EXPECT_EQ(watched.sounds[i].frame, played.sounds[i].frame - kFirstMatchFrame);
    }
}

// Esc in the middle: the replay shows the match up to the frame that read Esc, and then
// ends the program as the match did, with no game-over screen.
TEST_F(ReplayFlow, AnAbandonedMatchIsWatchedToItsLastFrameAndEndsTheProgram) {
    Timeline t = GreenWins();
    t.tap(400, key::esc);
    const Shown played = Play({}, t);
    ASSERT_EQ(played.game_over, -1);
    ASSERT_EQ(Replays().size(), 1u);
    const replay::Replay replay = Read(replays_dir() + "/" + Replays()[0]);
    EXPECT_EQ(replay.end, replay::End::abandoned);
    EXPECT_EQ(replay.frames, played.pictures.size() - kFirstMatchFrame);

    headless::reset();
    GameOptions watch;
    watch.replay_file = replays_dir() + "/" + Replays()[0];
    const Shown watched = Play(watch, Timeline{});
    EXPECT_EQ(watched.game_over, -1);
    EXPECT_EQ(watched.pictures,
              std::vector<std::size_t>(played.pictures.begin() + kFirstMatchFrame, played.pictures.end()));
}

// P on the game-over screen of a watched match, which invites to watch it again, watches it
// again from its first frame.
TEST_F(ReplayFlow, POnTheGameOverScreenWatchesTheMatchAgain) {
    Play({}, GreenWins());
    ASSERT_EQ(Replays().size(), 1u);
    const replay::Replay replay = Read(replays_dir() + "/" + Replays()[0]);
    headless::reset();
    g_options = GameOptions{};
    g_options.replay_file = replays_dir() + "/" + Replays()[0];
    std::vector<int> game_overs;
    std::vector<bool> offers;  // whether each game-over frame offers to watch again
    std::vector<std::size_t> pictures;
    const auto watch = [&](int frame) {
        pictures.push_back(picture_hash());
        if (!shows_game_over()) return;
        game_overs.push_back(frame);
        Picture offer;
        offer.text("Press 'P' to watch it again", 0, 30, kWhite);
        offers.push_back(offer.differences(0, 30, 27 * 8, 10) == 0);
        headless::tap_key(game_overs.size() == 1 ? key::p : key::esc);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}, watch, 6000, RunGame), platform::exit_status::ok);
    const int frames = static_cast<int>(replay.frames);
    EXPECT_EQ(game_overs, (std::vector<int>{frames - 1, 2 * frames - 1}));
    EXPECT_EQ(offers, (std::vector<bool>{true, true})) << "the last line offers to watch the match again";
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(2 * frames));
    EXPECT_TRUE(std::equal(pictures.begin(), pictures.begin() + frames - 1, pictures.begin() + frames))
        << "the second time differs from the first";
}

// Back on a pad leaves a watched replay as Esc does, in the frame that reads it.
TEST_F(ReplayFlow, BackOnAPadLeavesAWatchedReplay) {
    Play({}, GreenWins());
    ASSERT_EQ(Replays().size(), 1u);
    headless::reset();
    GameOptions watch;
    watch.replay_file = replays_dir() + "/" + Replays()[0];
    Timeline t;
    t.at(0, [] { headless::plug_pad(1); });
    t.at(30, [] { headless::set_pad_button(1, platform::PadReading::back, true); });
    const Shown watched = Play(watch, t);
    EXPECT_EQ(watched.game_over, -1);
    EXPECT_EQ(watched.pictures.size(), 31u);
}

// Space pauses and resumes; while Right is held each frame shown plays four.
TEST_F(ReplayFlow, SpacePausesAndTheRightArrowHeldPlaysFourTimesAsFast) {
    const Shown played = Play({}, GreenWins());
    ASSERT_EQ(Replays().size(), 1u);
    const std::vector<std::size_t> match(played.pictures.begin() + kFirstMatchFrame, played.pictures.end());
    GameOptions watch;
    watch.replay_file = replays_dir() + "/" + Replays()[0];

    headless::reset();
    Timeline t;
    t.tap(99, kSpace).tap(129, kSpace);      // frames 100 to 129 show frame 99 again
    t.press(199, kRight).release(249, kRight);  // frames 200 to 249 show every fourth
    const Shown watched = Play(watch, t);
    ASSERT_GT(watched.game_over, 0);
    std::vector<std::size_t> expected(match.begin(), match.begin() + 100);
    expected.insert(expected.end(), 30, match[99]);
    expected.insert(expected.end(), match.begin() + 100, match.begin() + 170);
    for (int i = 0; i < 50; ++i) expected.push_back(match[170 + 4 * i + 3]);
    expected.insert(expected.end(), match.begin() + 370, match.end());
    ASSERT_EQ(watched.pictures.size(), expected.size());
    // To the game-over screen, whose P watches the replay again.
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
        ASSERT_EQ(watched.pictures[i], expected[i]) << "frame " << i << " shown";
    }
    const int frames = static_cast<int>(replay_frames(Replays()[0]));
    EXPECT_EQ(watched.captions[50], replay_caption(51, frames));
    EXPECT_EQ(watched.captions[100], replay_caption(100, frames) + "  PAUSED");
    EXPECT_EQ(watched.captions[130], replay_caption(101, frames));
    EXPECT_EQ(watched.captions[220], replay_caption(170 + 4 * 21, frames) + "  4x");
    EXPECT_EQ(watched.captions[260], replay_caption(370 + 11, frames));
}

// Left held plays a frame every fourth frame shown; `.` steps one frame while paused and
// nothing while playing; Page Down and Page Up go ten seconds on and back and Home to the
// start, each showing the match as it was at that frame, paused or playing on from there.
TEST_F(ReplayFlow, TheViewerPlaysSlowlyStepsAndGoesBackAndOn) {
    const Shown played = Play({}, GreenWins());
    ASSERT_EQ(Replays().size(), 1u);
    const std::vector<std::size_t> match(played.pictures.begin() + kFirstMatchFrame, played.pictures.end());
    const int frames = static_cast<int>(replay_frames(Replays()[0]));
    ASSERT_GT(frames, 1200);
    GameOptions watch;
    watch.replay_file = replays_dir() + "/" + Replays()[0];
    // match[k] is the picture after k + 1 frames played.
    const auto after = [&](int played_frames) { return match[static_cast<std::size_t>(played_frames - 1)]; };

    headless::reset();
    // A key tapped at frame f is read by the frame shown after it.
    Timeline t;
    t.press(20, kLeft).release(40, kLeft);                // shown 21..40: a frame every fourth
    t.tap(50, kPeriod);                                   // ignored while playing
    t.tap(60, kSpace).tap(70, kPeriod).tap(80, kPeriod);  // paused, then two single steps
    t.tap(90, kPageDown);                                 // ten seconds on, still paused
    t.tap(100, kPageUp);                                  // and back
    t.tap(110, kPageDown).tap(111, kPageDown);            // twice on
    t.tap(120, kHome);                                    // the start, before any frame
    t.tap(130, kSpace);                                   // plays on from the start
    t.tap(140, kPageDown);                                // on while playing: that frame plays too
    t.tap(150, key::esc);
    const Shown watched = Play(watch, t);
    ASSERT_EQ(watched.pictures.size(), 151u);

    const int far = std::min(48 + 1200, frames - 1);  // never past the last frame drawn
    struct Seen {
        int shown;         // the frame shown
        int played;        // frames played by then
        const char* more;  // the caption past the times
    };
    const Seen seen[] = {
        {19, 20, ""},          {20, 21, ""},          {22, 21, "  1/4x"},    {23, 21, "  1/4x"},
        {24, 22, "  1/4x"},    {27, 22, "  1/4x"},    {39, 25, "  1/4x"},    {40, 26, "  1/4x"},
        {41, 27, ""},          {51, 37, ""},          {60, 46, ""},          {61, 46, "  PAUSED"},
        {71, 47, "  PAUSED"},  {80, 47, "  PAUSED"},  {81, 48, "  PAUSED"},  {91, 648, "  PAUSED"},
        {100, 648, "  PAUSED"}, {101, 48, "  PAUSED"}, {111, 648, "  PAUSED"}, {112, far, "  PAUSED"},
        {120, far, "  PAUSED"}, {121, 0, "  PAUSED"},  {130, 0, "  PAUSED"},  {131, 1, ""},
        {140, 10, ""},         {141, 611, ""},        {150, 620, ""},
    };
    for (const Seen& s : seen) {
        SCOPED_TRACE("frame shown " + std::to_string(s.shown));
        const std::size_t at = static_cast<std::size_t>(s.shown);
        EXPECT_EQ(watched.captions[at], replay_caption(s.played, frames) + s.more);
        // Before its first frame the match shows a picture the live match never did.
        if (s.played > 0) {
            EXPECT_EQ(watched.pictures[at], after(s.played));
        }
    }
}

// Against the computer too: the file is the automatic save's twin, and it plays without
// the computer, whose presses are red's inputs.
TEST_F(ReplayFlow, PlayingAgainstTheComputerIsRecordedToTheChosenFileToo) {
    GameOptions options;
    options.computer = computer::Level::hard;
    options.record_file = dir_.file("mine.brakmoor-replay");
    Timeline t;
    t.tap(0, key::digit1).tap(200, key::esc);
    const Shown played = Play(options, t);
    ASSERT_EQ(Replays().size(), 1u);
    const replay::Replay mine = Read(*options.record_file);
    EXPECT_TRUE(mine.about.computer);
    EXPECT_EQ(mine.about.computer_level, 2);
    EXPECT_NE(mine.about.seed, 0u) << "the computer's seed for the match is kept";
    EXPECT_EQ(mine.frames, played.pictures.size() - kFirstMatchFrame);
    // The seed kept is the one the computer played with: a player given it, watching the
    // match played again, presses red's recorded keys frame for frame.
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    replay::Playback playback(mine, bang);
    computer::Player player(computer::Level::hard, playback.match(), mine.about.seed);
    int red_presses = 0;
    while (!playback.finished()) {
        const TankInput red = player.Play(playback.match());
        bool over = false;
        const FrameInput input = playback.Step(over);
        ASSERT_EQ(red, input.red) << "at frame " << playback.frame();
        red_presses += red.Bits() != 0;
    }
    EXPECT_GT(red_presses, 0);
    std::vector<std::uint8_t> automatic, chosen;
    ASSERT_TRUE(platform::read_file(replays_dir() + "/" + Replays()[0], 1 << 20, automatic));
    ASSERT_TRUE(platform::read_file(*options.record_file, 1 << 20, chosen));
    EXPECT_EQ(automatic, chosen);
    EXPECT_NE(mine.changes.size(), 0u);
}

// Each match of a run replaces the one before in the chosen file; the automatic saves keep
// them all.
TEST_F(ReplayFlow, TheChosenFileHoldsTheLastMatchOfTheRun) {
    g_options = GameOptions{};
    g_options.record_file = dir_.file("mine.brakmoor-replay");
    int game_over = -1;
    const auto watch = [&](int frame) {
        if (game_over < 0 && shows_game_over()) {
            game_over = frame;
            headless::tap_key(key::p);
            headless::tap_key(key::digit1);  // read by the arena choice after P
        }
        if (game_over >= 0 && frame == game_over + 40) headless::tap_key(key::esc);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, GreenWins(), watch, 6000, RunGame), platform::exit_status::ok);
    ASSERT_GT(game_over, 0);
    ASSERT_EQ(Replays().size(), 2u);
    const replay::Replay first = Read(replays_dir() + "/" + Replays()[0]);
    const replay::Replay second = Read(replays_dir() + "/" + Replays()[1]);
    EXPECT_EQ(first.end, replay::End::by_lives);
    EXPECT_EQ(second.end, replay::End::abandoned);
    // P is read right after the game-over frame, the digit by the arena choice's one frame
    // after it; the second match's frames follow, to the one that read Esc.
    EXPECT_EQ(second.frames, 40u);
    EXPECT_EQ(replay::Encode(Read(*g_options.record_file)), replay::Encode(second));
}

// No data home, a file where the replays' directory would be, a --record file in a
// directory that does not exist: each is one line, and the game plays on to its end.
TEST_F(ReplayFlow, TroubleKeepingAReplayIsOneLineAndPlayGoesOn) {
    struct Case {
        const char* name;
        std::function<void(GameOptions&)> arrange;
        std::string line;
    };
    const Case cases[] = {
        {"no data home", [](GameOptions&) { headless::set_data_home(""); },
         "the replay of this match is not kept: no data directory was set by the test"},
        {"a file in the way",
         [&](GameOptions&) {
             std::filesystem::create_directories(data_home() + "/brakmoor");
             dir_.write("data/brakmoor/replays", "not a directory");
         },
         "cannot keep the replay of this match in \"" + replays_dir() + "\": "},
        {"a missing directory for --record",
         [&](GameOptions& o) { o.record_file = dir_.file("gone/mine.brakmoor-replay"); },
         "cannot write the replay \"" + dir_.file("gone/mine.brakmoor-replay") + "\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        headless::set_data_home(data_home());
        GameOptions options;
        c.arrange(options);
        Timeline t;
        t.tap(0, key::digit1).tap(60, key::esc);
        const Shown played = Play(options, t);
        EXPECT_EQ(played.pictures.size(), 62u) << "the match did not play to its Esc";
        const std::vector<std::string> lines = headless::warnings();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(c.line)) << lines[0];
        std::filesystem::remove_all(data_home());
    }
}

// A replay that cannot be used ends the program before the dialog: no display opens.
TEST_F(ReplayFlow, AReplayThatCannotBeUsedIsRefusedBeforeTheDialog) {
    const std::string path = dir_.write("broken.brakmoor-replay", "Brakmoor replay\n\x01");
    GameOptions options;
    options.replay_file = path;
    g_options = options;
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}, nullptr, 10, RunGame), platform::exit_status::replay_unreadable);
    EXPECT_EQ(headless::last_fatal_message(), "The replay \"" + path + "\" cannot be used: it is cut short");
    EXPECT_TRUE(headless::dialog_gadgets().empty());
    EXPECT_EQ(headless::frames_presented(), 0);
}

// Esc in the frame of the last hit leaves the quit flag set: after P and a digit the next
// match ends before its first frame. That match played nothing and is not kept.
TEST_F(ReplayFlow, AMatchThatPlayedNoFrameIsNotKept) {
    const Shown dry_run = Play({}, GreenWins());
    ASSERT_GT(dry_run.game_over, 0);
    std::filesystem::remove_all(replays_dir());

    headless::reset();
    headless::set_data_home(data_home());
    Timeline t = GreenWins();
    t.tap(dry_run.game_over - 1, key::esc);
    g_options = GameOptions{};
    int game_over = -1;
    const auto watch = [&](int frame) {
        if (game_over < 0 && shows_game_over()) game_over = frame;
        if (game_over >= 0 && frame == game_over) headless::tap_key(key::p);
        if (game_over >= 0 && frame == game_over + 1) headless::tap_key(key::digit1);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t, watch, 6000, RunGame), platform::exit_status::ok);
    ASSERT_EQ(game_over, dry_run.game_over);
    EXPECT_EQ(Replays().size(), 1u);
    EXPECT_TRUE(headless::warnings().empty());
}

}  // namespace
}  // namespace flowtest
