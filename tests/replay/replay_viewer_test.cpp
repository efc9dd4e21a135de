// Watching a replay: going to any frame from the snapshots taken while it was checked gives
// the match that straight play gives there, and the viewer turns each shown frame's keys
// into the frames to play.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"
#include "replay_support.h"

namespace {

using replay::Replay;
using replay::Snapshots;
using namespace replaytest;

// The state hash after every frame, from plain play from the start: [0] is the match
// before its first frame.
std::vector<std::uint64_t> StraightHashes(const Replay& replay) {
    replay::Playback playback(replay, nullptr);
    std::vector<std::uint64_t> hashes{playback.match().StateHash()};
    bool over = false;
    while (!playback.finished()) {
        playback.Step(over);
        hashes.push_back(playback.match().StateHash());
    }
    return hashes;
}

Snapshots Checked(const Replay& replay) {
    Snapshots snapshots;
    std::string why;
    EXPECT_TRUE(replay::Verify(replay, &why, &snapshots)) << why;
    return snapshots;
}

// The longest recorded match under tests/replays and a match green wins on an open map.
std::vector<std::pair<std::string, Replay>> Matches() {
    RegisterImages();
    std::vector<std::pair<std::string, Replay>> matches;
    std::string why;
    const std::optional<Replay> recorded =
        replay::Load(std::string(BRAKMOOR_REPLAYS_DIR) + "/map3-random.brakmoor-replay", &why);
    EXPECT_TRUE(recorded.has_value()) << why;
    if (recorded) matches.emplace_back("map3-random", *recorded);
    matches.emplace_back("green wins", Record(OpenMap(), GreenWins()));
    return matches;
}

TEST(ReplaySeek, AnyFrameFromAnyPlaceIsTheMatchStraightPlayGives) {
    for (const auto& [name, replay] : Matches()) {
        SCOPED_TRACE(name);
        const Snapshots snapshots = Checked(replay);
        ASSERT_FALSE(snapshots.empty());
        const std::vector<std::uint64_t> straight = StraightHashes(replay);
        const std::uint32_t s = snapshots.spacing();
        const std::uint32_t last = replay.frames;
        // Around the snapshots, the start and the end; each reached from the place the
        // one before left, so seeks go both back and on.
        const std::vector<std::uint32_t> targets{s + 1, 0,        s - 1,    s,        last - 1, 1,
                                                 last / 2, 2 * s,  last / 2, last - 1, 0,        last};
        replay::Playback playback(replay, nullptr);
        for (const std::uint32_t target : targets) {
            SCOPED_TRACE("frame " + std::to_string(target) + " from " + std::to_string(playback.frame()));
            const bool over = replay::Seek(playback, snapshots, target);
            ASSERT_EQ(playback.frame(), target);
            EXPECT_EQ(playback.match().StateHash(), straight[target]);
            EXPECT_EQ(over, target == last && replay.end == replay::End::by_lives);
        }
    }
}

TEST(ReplaySeek, TheReplaysOwnHashesAgreeAfterSeeksAndPlayOnToTheEnd) {
    for (const auto& [name, replay] : Matches()) {
        SCOPED_TRACE(name);
        const Snapshots snapshots = Checked(replay);
        replay::Playback playback(replay, nullptr);
        // Into the middle, back to a second's end, then on frame by frame to the last: the
        // hashes the file holds must agree at every checkpoint on the way.
        replay::Seek(playback, snapshots, replay.frames / 2);
        replay::Seek(playback, snapshots, replay::kCheckpointFrames * 3 + 7);
        bool over = false;
        std::size_t agreed = 0;
        while (!playback.finished()) {
            playback.Step(over);
            const std::uint32_t played = playback.frame();
            if (played % replay::kCheckpointFrames == 0) {
                EXPECT_EQ(playback.match().StateHash(), replay.checkpoints[played / replay::kCheckpointFrames - 1])
                    << "at frame " << played;
                ++agreed;
            }
        }
        EXPECT_EQ(agreed, replay.checkpoints.size() - 3);
        EXPECT_EQ(over, replay.end == replay::End::by_lives);
    }
}

TEST(ReplaySeek, ThePlaybackKeepsItsOwnExplosionAndReplay) {
    RegisterImages();
    const Replay won = Record(OpenMap(), GreenWins());
    Snapshots snapshots;
    {
        // Checked in a copy that is gone before the seek: the snapshots must not read it.
        const Replay copy = won;
        ASSERT_TRUE(replay::Verify(copy, nullptr, &snapshots));
    }
    const platform::ImageRef explosion = platform::load_image("incbin::bang.png", -1);
    ASSERT_TRUE(explosion);
    replay::Playback playback(won, explosion);
    replay::Seek(playback, snapshots, 2 * snapshots.spacing() + 5);
    EXPECT_EQ(playback.match().explosion, explosion);
    bool over = false;
    while (!playback.finished()) playback.Step(over);
    EXPECT_TRUE(over);
    EXPECT_EQ(playback.match().red->lives, 0);
}

TEST(ReplaySnapshots, SpacedEveryTwoSecondsUntilTheirNumberWouldPassTheBudget) {
    struct Case {
        std::uint32_t frames;
        std::uint32_t spacing;
    };
    const Case cases[] = {
        {1, 120},
        {1500, 120},
        {60u * 60 * 60, 120},         // an hour
        {2048u * 120 - 1, 120},       // the most that still fit at two seconds
        {2048u * 120, 121},
        {replay::kMaxFrames, 633},   // six hours: 1296000 / 2048 = 632.8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(Snapshots::SpacingFor(c.frames), c.spacing);
        // Frames 0, spacing, 2 * spacing, ... up to the last.
        EXPECT_LE(c.frames / c.spacing + 1, Snapshots::kMostSnapshots);
    }
}

// One shown frame of the table: the keys, the frames played before it, and the turn.
struct Shown {
    replay::ViewerKeys keys;
    std::uint32_t played;
    std::optional<std::uint32_t> seek;
    int play;
    bool paused;
    replay::ViewerSpeed speed;
};

TEST(ReplayViewer, TurnsEachShownFramesKeysIntoTheFramesToPlay) {
    using replay::ViewerSpeed;
    const replay::ViewerKeys none;
    replay::ViewerKeys fast, slow, both, pause, pause_twice, step, step_twice, home, back, back_twice, forward,
        pause_and_back;
    fast.fast = true;
    slow.slow = true;
    both.fast = both.slow = true;
    pause.pause = 1;
    pause_twice.pause = 2;
    step.step = 1;
    step_twice.step = 2;
    home.restart = 1;
    back.back = 1;
    back_twice.back = 2;
    forward.forward = 1;
    pause_and_back.pause = 1;
    pause_and_back.back = 1;

    const std::uint32_t frames = 3000;
    // Played in order on one viewer of a replay of 3000 frames.
    const std::vector<Shown> timeline{
        {none, 0, std::nullopt, 1, false, ViewerSpeed::normal},
        {fast, 1, std::nullopt, 4, false, ViewerSpeed::fast},
        {both, 5, std::nullopt, 4, false, ViewerSpeed::fast},
        {slow, 9, std::nullopt, 0, false, ViewerSpeed::slow},
        {slow, 9, std::nullopt, 0, false, ViewerSpeed::slow},
        {slow, 9, std::nullopt, 0, false, ViewerSpeed::slow},
        {slow, 9, std::nullopt, 1, false, ViewerSpeed::slow},
        {slow, 10, std::nullopt, 0, false, ViewerSpeed::slow},
        {step, 10, std::nullopt, 1, false, ViewerSpeed::normal},  // '.' while playing: ignored
        {pause, 11, std::nullopt, 0, true, ViewerSpeed::normal},
        {none, 11, std::nullopt, 0, true, ViewerSpeed::normal},
        {fast, 11, std::nullopt, 0, true, ViewerSpeed::fast},
        {step, 11, std::nullopt, 1, true, ViewerSpeed::normal},
        {step_twice, 12, std::nullopt, 2, true, ViewerSpeed::normal},
        {pause_twice, 14, std::nullopt, 1, false, ViewerSpeed::normal},  // one toggle a frame
        {forward, 15, 615u, 1, false, ViewerSpeed::normal},
        {back, 1000, 400u, 1, false, ViewerSpeed::normal},
        {back, 300, 0u, 1, false, ViewerSpeed::normal},
        {back_twice, 1500, 300u, 1, false, ViewerSpeed::normal},
        {forward, 2500, 2999u, 1, false, ViewerSpeed::normal},  // no further than the last drawn
        {forward, 2999, 2999u, 1, false, ViewerSpeed::normal},
        {home, 2000, 0u, 1, false, ViewerSpeed::normal},
        {pause_and_back, 1800, 1200u, 0, true, ViewerSpeed::normal},
        {forward, 1200, 1800u, 0, true, ViewerSpeed::normal},
        {home, 1800, 0u, 0, true, ViewerSpeed::normal},
        {step, 0, std::nullopt, 1, true, ViewerSpeed::normal},
        {pause, 1, std::nullopt, 1, false, ViewerSpeed::normal},
    };
    replay::Viewer viewer(frames);
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        const Shown& shown = timeline[i];
        SCOPED_TRACE("shown frame " + std::to_string(i));
        const replay::ViewerTurn turn = viewer.Next(shown.keys, shown.played);
        EXPECT_EQ(turn.seek, shown.seek);
        EXPECT_EQ(turn.play, shown.play);
        EXPECT_EQ(viewer.paused(), shown.paused);
        EXPECT_EQ(viewer.speed(), shown.speed);
    }
}

}  // namespace
