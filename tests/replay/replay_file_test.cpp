// The replay file: every input and clock reading comes back exactly as recorded, what keeps
// to live play's schedule costs nothing, and the reader refuses anything but a whole,
// undamaged file, each fault with its own reason.
#include <gtest/gtest.h>

#include <span>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "replay/replay_changes.h"
#include "replay_support.h"

namespace {

using replay::Replay;
using namespace replaytest;

// Decodes the bytes and returns "accepted" when Decode yields a replay, else the reason Decode
// wrote into `why`, so each case can be checked against one string.
std::string Refusal(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    const std::optional<Replay> decoded = replay::Decode(bytes, &why);
    return decoded ? "accepted" : why;
}

// A small, valid replay to spoil: two tanks pressing keys for 150 frames on the open map.
Replay SmallReplay() {
    const std::vector<int> clock = ScheduledClock(150, 5000, 1);
    std::vector<FrameInput> inputs;
    for (int i = 0; i < 150; ++i) {
        // Green turns left on every 7th frame and drives otherwise; red fires and drives on every
        // 11th frame and is idle otherwise. Frame 0 sets both, frame 7 only green's turn, frame 11
        // only red's, so the change stream has records for the refusal cases to spoil.
        inputs.push_back(Frame(i % 7 == 0 ? kLeft : kForward, i % 11 == 0 ? kFire | kForward : 0, clock[i]));
    }
    return Record(OpenMap(), inputs);
}

// Each case records its frames through a Recorder, finishes by lives, then encodes and decodes.
// Every header field, the frame count, the checkpoint count and each frame's keys and clock must
// come back equal.
TEST(ReplayFile, InputsAndClockReadingsComeBackExactly) {
    // A fixed seed keeps the random case the same on every run. Only that case's lambda draws from
    // it, by reference, while the loop runs.
    std::mt19937 random(20);
    struct Case {
        const char* name;
        int frames;
        int start;
        // The keys and the clock of frame i, given the clock of the frame before.
        std::function<FrameInput(int i, int before)> frame;
    };
    // Gives idle frames whose clock keeps the start on frame 0, then adds 16, 17, 17 in turn from
    // `phase`. For phase 2 the steps from frame 1 are 17, 16, 17, 17, 16, and so on.
    const auto on_schedule = [](int phase) {
        return [phase](int i, int before) {
            const int intervals[3] = {16, 17, 17};
            return Frame(0, 0, i == 0 ? before : before + intervals[(phase + i - 1) % 3]);
        };
    };
    // The key case's 512 frames run green through all 16 key sets within each group of 16 frames
    // and red through all 16 once every 256 frames, so every pair occurs twice.
    const Case cases[] = {
        {"idle on the schedule, phase 0", 600, 0, on_schedule(0)},
        {"idle on the schedule, phase 2", 600, 123, on_schedule(2)},
        {"every key set in turn, every frame", 512, 40,
         [](int i, int before) { return Frame(i & 15, (i >> 4) & 15, before + 16); }},
        {"random keys and a clock a millisecond or two off", 3000, 777,
         [&](int, int before) {
             // The low 4 bits of one draw give green's keys, the next 4 red's, and bits 8 and up
             // give 0 to 2 extra milliseconds on the 16.
             const auto r = static_cast<std::uint32_t>(random());
             return Frame(static_cast<std::uint8_t>(r & 15), static_cast<std::uint8_t>((r >> 4) & 15), before + 16 + static_cast<int>((r >> 8) % 3));
         }},
        {"late frames of a loaded machine", 900, 50,
         [](int i, int before) { return Frame(i % 90 < 45 ? kForward : 0, 0, before + (i % 37 == 0 ? 250 : 17)); }},
        {"a clock that wraps past its top", 400, INT_MAX - 3000,
         [](int, int before) {
             // Adds in unsigned so passing INT_MAX wraps instead of overflowing a signed int. From
             // INT_MAX - 3000 at 17 a step, frame 177 is the first to read negative.
             return Frame(kForward, kForward, static_cast<int>(static_cast<unsigned>(before) + 17u));
         }},
        {"a clock that stands still and steps back", 300, -40,
         [](int i, int before) { return Frame(0, kLeft, i % 5 == 0 ? before - 1000000 : before); }},
        {"one frame", 1, 99, [](int, int before) { return Frame(kFire, kFire, before); }},
    };
    RegisterImages();
    // One match serves every case. Add is handed it with each frame, and the test itself never
    // advances it.
    const TMatch match = TMatch::Create(ArenaOf(OpenMap()), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map holds a bare line feed and a carriage return, so the map text must come back
        // byte for byte. Every byte of the seed differs, so bytes in the wrong order would show.
        replay::About about{"9.9-test", "1200\n0034\r\n", true, 2, 0x0123456789abcdefull};
        replay::Recorder recorder(about);
        std::vector<FrameInput> inputs;
        int clock = c.start;
        for (int i = 0; i < c.frames; ++i) {
            inputs.push_back(c.frame(i, clock));
            clock = inputs.back().clock;
            recorder.Add(inputs.back(), match);
        }
        const std::optional<Replay> recorded = recorder.Finish(replay::End::by_lives);
        ASSERT_TRUE(recorded);
        std::string why;
        const std::optional<Replay> read = replay::Decode(replay::Encode(*recorded), &why);
        ASSERT_TRUE(read) << why;
        EXPECT_EQ(read->about.game_version, "9.9-test");
        EXPECT_EQ(read->about.map, "1200\n0034\r\n");
        EXPECT_TRUE(read->about.computer);
        EXPECT_EQ(read->about.computer_level, 2);
        EXPECT_EQ(read->about.seed, 0x0123456789abcdefull);
        EXPECT_EQ(read->end, replay::End::by_lives);
        EXPECT_EQ(read->frames, static_cast<std::uint32_t>(c.frames));
        // One checkpoint per whole 60 frames, rounded down: 600 frames give 10, 512 give 8 and the
        // one-frame case none.
        EXPECT_EQ(read->checkpoints.size(), static_cast<std::size_t>(c.frames / 60));
        // Rebuilds each frame's keys and clock from the decoded replay's change stream.
        const std::vector<FrameInput> back = InputsOf(*read);
        ASSERT_EQ(back.size(), inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            ASSERT_EQ(back[i], inputs[i]) << "frame " << i;
        }
    }
}

// Clock readings on the 16, 17, 17 schedule and keys that stay as they are cost nothing:
// a minute of two idle players is the header, the checkpoints and the checksum alone.
TEST(ReplayFile, AMinuteOnTheScheduleWithNoKeysNeedsNoChanges) {
    // Each of the three phases gets a minute of 3600 frames. The replay must report that phase and
    // need no change bytes at all.
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        std::vector<FrameInput> inputs;
        for (const int clock : ScheduledClock(3600, 12345 + phase, phase)) inputs.push_back(Frame(0, 0, clock));
        const Replay replay = Record(OpenMap(), inputs);
        EXPECT_TRUE(replay.changes.empty()) << replay.changes.size() << " bytes of changes";
        EXPECT_EQ(replay.phase, phase);
    }
}

TEST(ReplayFile, RefusesWhatIsNotAWholeUndamagedReplay) {
    // Every case below spoils a copy of these bytes.
    const std::vector<std::uint8_t> good = replay::Encode(SmallReplay());
    ASSERT_EQ(Refusal(good), "accepted");

    // Overwrites bytes in a copy of `good` starting at `at` without resizing it, so `at` plus the
    // count must stay inside the file. The checksum is left as it was.
    const auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> spoilt = good;
        for (std::size_t i = 0; i < bytes.size(); ++i) spoilt[at + i] = bytes[i];
        return spoilt;
    };
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    std::vector<std::uint8_t> two_longer = longer;
    two_longer.push_back(0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The format is the two bytes after the 16-byte magic, low byte first: {3, 0} is format 3 and
    // {0xff, 0xff} is 65535. The two longer files report their trailing bytes rather than a
    // checksum fault, as their reasons show.
    const Case cases[] = {
        {"nothing", {}, "it is empty"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "it is not a Brakmoor replay"},
        {"the magic alone", std::vector<std::uint8_t>(good.begin(), good.begin() + 16), "it is cut short"},
        {"a newer format", with(16, {3, 0}), "it was made by a newer version of the game (replay format 3; this one "
                                             "reads format 2 and older)"},
        {"a far newer format", with(16, {0xff, 0xff}), "newer version of the game (replay format 65535;"},
        {"format 0", with(16, {0, 0}), "it is damaged (replay format 0)"},
        {"a byte more", longer, "it has 1 byte after its end"},
        {"two bytes more", two_longer, "it has 2 bytes after its end"},
        {"the last byte of the checksum changed", with(good.size() - 1, {static_cast<std::uint8_t>(good.back() ^ 1)}),
         "it is damaged (its checksum does not match)"},
    };
    // Reasons are matched as substrings, so a case may give only the start or the middle of one.
    // Refusal runs a second time only to print the whole reason on failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Refusal(c.bytes).find(c.reason), std::string::npos) << Refusal(c.bytes);
    }

    // Cut anywhere, the file is refused; so is every single bit turned.
    for (std::size_t size = 0; size < good.size(); ++size) {
        // Every prefix from 0 bytes to one short of the whole must be refused.
        ASSERT_NE(Refusal(std::vector<std::uint8_t>(good.begin(), good.begin() + size)), "accepted") << size;
    }
    // Flips each bit of the file in turn, good.size() * 8 decodes in all, and every one must be
    // refused.
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        std::vector<std::uint8_t> spoilt = good;
        spoilt[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ASSERT_NE(Refusal(spoilt), "accepted") << "bit " << bit;
    }
}

// Faults that a checksum cannot see, because the file was written that way: each field out
// of what the game ever writes is refused by its reason.
TEST(ReplayFile, RefusesFieldsTheGameNeverWrites) {
    // Each case spoils a copy of the fields and then encodes it. Encode writes a checksum that
    // matches, so only the decoder's checks on the fields can refuse it.
    const Replay good = SmallReplay();
    struct Case {
        const char* name;
        std::function<void(Replay&)> spoil;
        const char* reason;
    };
    // Where the six high bits of a head hold 63, as in 0xfd (keys, 63), a varint follows and is
    // added to the 63. In "keys after the last frame", 63 + 87 puts the change at frame 150, one
    // past the last of frames 0 to 149. 0x06 is a clock change after one quiet frame, and {0x81,
    // 0x00} spells 1 in two bytes.
    const Case cases[] = {
        {"no frames", [](Replay& r) { r.frames = 0, r.checkpoints.clear(), r.changes.clear(); }, "it holds no frame"},
        {"more than six hours of frames",
         [](Replay& r) {
             // At 60 frames a second six hours is 1,296,000 frames, so this is one over. The
             // checkpoints are resized to frames / 60 so that only the length is at fault.
             r.frames = 6 * 60 * 60 * 60 + 1;
             r.checkpoints.assign(r.frames / 60, 0);
         },
         "it says its match lasted longer than a replay may (six hours)"},
        {"a map larger than any arena", [](Replay& r) { r.about.map.assign(65536 + 1, '0'); },
         "its map is larger than a replay may hold (65537 bytes; at most 65536)"},
        {"a map of four megabytes", [](Replay& r) { r.about.map.assign(4 << 20, '0'); },
         "its map is larger than a replay may hold (4194304 bytes; at most 65536)"},
        {"no game version", [](Replay& r) { r.about.game_version.clear(); }, "it is damaged (its game version)"},
        {"a game version with a line break", [](Replay& r) { r.about.game_version = "1.0\n"; },
         "it is damaged (its game version)"},
        {"a level beyond hard", [](Replay& r) { r.about.computer = true, r.about.computer_level = 3; },
         "it is damaged (who played red)"},
        {"a level without the computer", [](Replay& r) { r.about.computer_level = 1; },
         "it is damaged (who played red)"},
        {"an end of a third kind", [](Replay& r) { r.end = static_cast<replay::End>(2); },
         "it is damaged (how the match ended)"},
        {"a fourth phase of a three-step schedule", [](Replay& r) { r.phase = 3; },
         "it is damaged (its frame schedule)"},
        {"a checkpoint missing", [](Replay& r) { r.checkpoints.pop_back(); },
         "it is damaged (its count of checkpoints)"},
        {"a checkpoint too many", [](Replay& r) { r.checkpoints.push_back(0); },
         "it is damaged (its count of checkpoints)"},
        // The changes: frames 0.. of 150; each record is a head of what changes (1 keys, 2
        // clock) and the quiet frames before it, six bits up, then its bytes.
        {"a change of nothing", [](Replay& r) { r.changes = {0x00}; }, "a change of nothing"},
        {"keys after the last frame", [](Replay& r) { r.changes = {0xfd, 150 - 63, 0x01}; },
         "its inputs go on past its last frame"},
        {"keys changed to what they were", [](Replay& r) { r.changes = {0x01, 0x00}; }, "a change to the same keys"},
        {"a clock change in the first frame", [](Replay& r) { r.changes = {0x02, 0x02}; },
         "a clock change in the first frame"},
        {"a clock changed by nothing", [](Replay& r) { r.changes = {0x06, 0x00}; }, "a change to the same clock"},
        {"a count of frames that runs on", [](Replay& r) { r.changes = {0xfd, 0x80, 0x80, 0x80, 0x80, 0x80}; },
         "a bad count of frames"},
        {"a count of frames spelt long", [](Replay& r) { r.changes = {0xfd, 0x81, 0x00, 0x01}; },
         "a bad count of frames"},
        {"a clock reading past 32 bits", [](Replay& r) { r.changes = {0x06, 0xff, 0xff, 0xff, 0xff, 0x1f}; },
         "a bad clock reading"},
        {"keys cut short", [](Replay& r) { r.changes = {0x01}; }, "its inputs are cut short"},
        {"a byte left over after the last frame's change", [](Replay& r) { r.changes = {0xfd, 149 - 63, 0x01, 0x04}; },
         "its inputs go on past its last frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay spoilt = good;
        c.spoil(spoilt);
        const std::string why = Refusal(replay::Encode(spoilt));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// Who played red: someone at this keyboard, the computer, or the other machine of a network
// match (format 2). A format 1 file, which knows no network match, is refused when its
// byte says one; a format 2 file that says more than three is refused too.
TEST(ReplayFile, ANetworkMatchIsSaidSoAndOlderFilesKnowNone) {
    Replay network = SmallReplay();
    network.about.network = true;
    const std::optional<Replay> read = replay::Decode(replay::Encode(network));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->about.network);
    EXPECT_FALSE(read->about.computer);
    const std::optional<Replay> local = replay::Decode(replay::Encode(SmallReplay()));
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->about.network);

    // The bytes laid out: magic (16), format (2), version length (1) and text, map length
    // (4) and map, then who played red.
    const std::vector<std::uint8_t> good = replay::Encode(network);
    // The offset of the "who played red" byte: 16 + 2 + 1 + the version's length + 4 + the map's
    // length.
    const std::size_t players = 16 + 2 + 1 + network.about.game_version.size() + 4 + network.about.map.size();
    ASSERT_EQ(good[players], 2);
    // Sets the format's low byte and the "who" byte, then rewrites the checksum over everything
    // but its own last 4 bytes, low byte first. A sum of 0x11223344 is written 44 33 22 11, so
    // only the field checks can refuse.
    const auto with = [&](std::uint8_t format, std::uint8_t who) {
        std::vector<std::uint8_t> bytes = good;
        bytes[16] = format;
        bytes[players] = who;
        const std::uint32_t sum = replay::Checksum(std::span(bytes).first(bytes.size() - 4));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        return bytes;
    };
    // with(2, 2) changes no byte of `good` and still passes, so the rewritten checksum is sound. A
    // format 1 file with the same layout is read too.
    EXPECT_EQ(Refusal(with(2, 2)), "accepted");
    EXPECT_EQ(Refusal(with(1, 0)), "accepted");
    EXPECT_EQ(Refusal(with(1, 2)), "it is damaged (who played red)");
    EXPECT_EQ(Refusal(with(2, 3)), "it is damaged (who played red)");
}

TEST(ReplayFile, RefusesAFileLargerThanAnyReplayUnread) {
    // One byte over the limit, all zeros. The expected reason is about size, not the magic, so
    // size is judged before any content is read.
    const std::vector<std::uint8_t> huge(replay::kMaxFileBytes + 1, 0);
    EXPECT_EQ(Refusal(huge), "it is larger than a replay may be (67108864 bytes)");
}

// Each valid spelling must read to its value and use every byte. PutVarint must then write exactly
// those bytes back, so a value has a single accepted spelling.
TEST(ReplayChanges, VarintsAreReadOnlyInTheirOneShortestSpelling) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::uint32_t value;
    };
    // Seven bits a byte: 0x80 0x01 is 128, and four full bytes carry 28 bits, so a fifth byte may
    // add only 4 more, at most 0x0f. A fifth byte of 0x10 needs bit 32.
    const Case cases[] = {
        {{0x00}, true, 0},
        {{0x7f}, true, 127},
        {{0x80, 0x01}, true, 128},
        {{0xff, 0xff, 0xff, 0xff, 0x0f}, true, 0xffffffffu},
        {{0x80, 0x00}, false, 0},           // 0 spelt in two bytes
        {{0xff, 0xff, 0xff, 0xff, 0x10}, false, 0},  // 33 bits
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, false, 0},
        {{0x80}, false, 0},                 // runs past the end
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        std::uint32_t value = 0;
        EXPECT_EQ(replay::changes::GetVarint(c.bytes, at, value), c.ok) << c.bytes.size();
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(at, c.bytes.size());
            std::vector<std::uint8_t> written;
            replay::changes::PutVarint(written, c.value);
            EXPECT_EQ(written, c.bytes);
        }
    }
    // The round trip must hold across the whole int32 range, ends included.
    for (const std::int32_t n : {0, 1, -1, 2, -2, 84, -17, INT_MAX, INT_MIN}) {
        EXPECT_EQ(replay::changes::UnZigZag(replay::changes::ZigZag(n)), n) << n;
    }
    // Zigzag interleaves signs, so -1 becomes 1 and 1 becomes 2, and small steps either way stay
    // one-byte varints.
    EXPECT_EQ(replay::changes::ZigZag(-1), 1u);
    EXPECT_EQ(replay::changes::ZigZag(1), 2u);
}

}  // namespace
