// Before anyone watches a replay it is played through once: a file that claims a match it
// does not hold is refused, and a file that cannot be used at all is refused by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_control.h"
#include "replay/replay.h"
#include "replay_support.h"
#include "support/scratch_dir.h"

namespace {

using replay::Replay;
using namespace replaytest;

std::string Verdict(const Replay& replay) {
    std::string why;
    return replay::Verify(replay, &why) ? "plays" : why;
}

TEST(ReplayVerify, AMatchGreenWinsPlaysAndEndsByLives) {
    const Replay won = Record(OpenMap(), GreenWins());
    EXPECT_EQ(won.end, replay::End::by_lives);
    // Five shots, 300 frames apart from frame 10 on; the fifth lands about 150 frames later.
    EXPECT_GT(won.frames, 10u + 4 * 300);
    EXPECT_LT(won.frames, 10u + 5 * 300);
    EXPECT_EQ(Verdict(won), "plays");

    replay::Playback playback(won, nullptr);
    bool over = false;
    while (!playback.finished()) playback.Step(over);
    EXPECT_TRUE(over);
    EXPECT_EQ(playback.match().red->lives, 0);
    EXPECT_EQ(playback.match().green->lives, 5);
}

TEST(ReplayVerify, RefusesAReplayThatIsNotTheMatchItClaims) {
    const std::vector<FrameInput> wins = GreenWins();
    const Replay won = Record(OpenMap(), wins);
    ASSERT_EQ(won.end, replay::End::by_lives);
    const Replay left = Record(OpenMap(), std::vector<FrameInput>(wins.begin(), wins.begin() + 600));
    ASSERT_EQ(left.end, replay::End::abandoned);

    struct Case {
        const char* name;
        Replay replay;
        std::string reason;
    };
    std::vector<Case> cases;
    {
        // The frames after the last hit, recorded by a recorder that did not stop.
        replay::Recorder recorder(replay::About{"test", OpenMap(), false, 0, 0});
        TMatch match = TMatch::Create(ArenaOf(OpenMap()), nullptr);
        for (const FrameInput& input : wins) {
            match.Update(input);
            recorder.Add(input, match);
        }
        cases.push_back({"inputs after the last life", *recorder.Finish(replay::End::by_lives),
                         "its inputs go on after its match ended (at frame " + std::to_string(won.frames) +
                             " of 2000)"});
    }
    Replay claims_lives = left;
    claims_lives.end = replay::End::by_lives;
    cases.push_back({"an unfinished match said to end by lives", claims_lives,
                     "it says its match ended by lives, but its last frame does not end it"});
    Replay claims_unfinished = won;
    claims_unfinished.end = replay::End::abandoned;
    cases.push_back({"a match that ends said to be unfinished", claims_unfinished,
                     "it says its match was left unfinished, but its last frame ends it by lives"});
    Replay other_rules = left;
    other_rules.checkpoints[3] ^= 1;
    cases.push_back({"a state that this game never reaches", other_rules,
                     "this version of the game plays it differently from the one that recorded it (test): they "
                     "part by frame 240"});
    // The same forgery in a file that says this very version made it: nothing of another
    // version is blamed.
    Replay forged = other_rules;
    forged.about.game_version = BRAKMOOR_VERSION;
    cases.push_back({"a state forged in a file of this version", forged,
                     "its match plays differently from the one it records by frame 240, though it was made by this "
                     "version (" BRAKMOOR_VERSION "): the file was altered, or made by a build that computes matches "
                     "differently"});
    // Green's path across the arena holds a stone now: its shots bounce back.
    Replay other_map = won;
    other_map.about.map = std::string(32 * 12 + 10, '0') + "1";
    cases.push_back({"another map", other_map, "they part by frame"});
    Replay covered = left;
    covered.about.map = std::string(32 * 12 + 28, '0') + "1";  // the cell at red's start, (700, 300)
    cases.push_back({"a map no match is played on", covered,
                     "its map cannot be played: the red tank's start at (700, 300) lies on the solid block in "
                     "row 13, column 29 (cell 413 of the map)"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written and read back first: none of these is a fault of the file itself.
        std::string why;
        const std::optional<Replay> read = replay::Decode(replay::Encode(c.replay), &why);
        ASSERT_TRUE(read) << why;
        const std::string verdict = Verdict(*read);
        EXPECT_NE(verdict.find(c.reason), std::string::npos) << verdict;
    }
}

TEST(ReplayLoad, AReplayThatCannotBeUsedIsRefusedByNameAndReason) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<std::uint8_t> bytes = replay::Encode(Record(OpenMap(), GreenWins()));
    const std::string good = dir.write("good.brakmoor-replay", std::string(bytes.begin(), bytes.end()));
    const std::string cut =
        dir.write("cut.brakmoor-replay", std::string(bytes.begin(), bytes.begin() + bytes.size() / 2));
    const std::string text = dir.write("notes.txt", "a match I liked\n");
    // Crafted with correct checksums: a day of frames in which nobody presses anything, on
    // a large open map. Played through, they would keep the game busy for hours.
    const auto day_long = [&](const std::string& name, std::size_t map_bytes) {
        Replay crafted;
        crafted.about.game_version = "1.0";
        crafted.about.map.assign(map_bytes, '0');
        crafted.frames = 24 * 60 * 60 * 60;
        crafted.first_clock = 1000;
        crafted.checkpoints.assign(crafted.frames / 60, 0);
        const std::vector<std::uint8_t> crafted_bytes = replay::Encode(crafted);
        return dir.write(name, std::string(crafted_bytes.begin(), crafted_bytes.end()));
    };
    const std::string day_huge_map = day_long("huge.brakmoor-replay", 4 << 20);
    const std::string day_large_map = day_long("large.brakmoor-replay", 64 << 10);

    std::string message;
    EXPECT_TRUE(replay::Load(good, &message)) << message;

    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir.file("missing.brakmoor-replay"),
         "The replay \"" + dir.file("missing.brakmoor-replay") + "\" cannot be read: No such file or directory"},
        {dir.path(), "The replay \"" + dir.path() + "\" cannot be read: Is a directory"},
        {"/dev/null", "The replay \"/dev/null\" cannot be read: Not a regular file"},
        {cut, "The replay \"" + cut + "\" cannot be used: it is cut short"},
        {text, "The replay \"" + text + "\" cannot be used: it is not a Brakmoor replay"},
        {day_huge_map, "The replay \"" + day_huge_map +
                           "\" cannot be used: its map is larger than a replay may hold (4194304 bytes; at most 65536)"},
        {day_large_map, "The replay \"" + day_large_map +
                            "\" cannot be used: it says its match lasted longer than a replay may (six hours)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        message.clear();
        EXPECT_FALSE(replay::Load(c.path, &message));
        EXPECT_EQ(message, c.message);
    }
}

// The crafted replays among the fuzzers' seeds, each for what it shows (the forged one has
// its 31st state hash, after frame 1860, changed by a bit): a map saved with
// CR LF line ends is the same arena as the file's, so its match plays as recorded.
TEST(ReplayLoad, TheCraftedSeedsOfTheFuzzerAreReadForWhatTheyAre) {
    // The tanks' images take part in the hits the checkpoints hash.
    RegisterImages();
    const std::string seeds = BRAKMOOR_FUZZ_SEEDS;
    struct Case {
        const char* file;
        std::string message;  // empty: it loads
    };
    const Case cases[] = {
        {"crlf-map.brakmoor-replay", ""},
        {"forged-checkpoint.brakmoor-replay",
         "cannot be used: its match plays differently from the one it records by frame 1860, though it was made "
         "by this version (" BRAKMOOR_VERSION ")"},
        {"one-byte-more.brakmoor-replay", "cannot be used: it has 1 byte after its end"},
        {"day-claimed.brakmoor-replay", "cannot be used: it says its match lasted longer than a replay may (six hours)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = seeds + "/" + c.file;
        std::string message;
        const std::optional<Replay> replay = replay::Load(path, &message);
        EXPECT_EQ(replay.has_value(), c.message.empty()) << message;
        if (!c.message.empty()) {
            EXPECT_TRUE(message.starts_with("The replay \"" + path + "\" " + c.message)) << message;
        }
    }
}

// A check that takes longer than its quiet time says on stderr which file it plays, how
// long its match is and how far it got; a short one says nothing.
TEST(ReplayLoad, ALongCheckSaysWhatItIsDoing) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const Replay won = Record(OpenMap(), GreenWins());
    const std::vector<std::uint8_t> bytes = replay::Encode(won);
    const std::string path = dir.write("won.brakmoor-replay", std::string(bytes.begin(), bytes.end()));

    platform::headless::reset();
    std::string message;
    ASSERT_TRUE(replay::Load(path, &message)) << message;
    EXPECT_TRUE(platform::headless::warnings().empty());

    // No quiet time: the first word comes after the first 600 frames, the next one only five
    // seconds later.
    ASSERT_TRUE(replay::Load(path, &message, nullptr, 0)) << message;
    const std::uint32_t seconds = won.frames / 60;
    const std::string length = std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                               std::to_string(seconds % 60);
    EXPECT_EQ(platform::headless::warnings(),
              std::vector<std::string>{"checking the replay \"" + path + "\" before it is shown: its match of " +
                                       length + " is played through; " + std::to_string(60000 / won.frames) +
                                       "% done"});
    platform::headless::reset();
}

}  // namespace
