// Watching a replay: snapshots of its match to go back and forth from, and the viewer's
// state that turns the keys of each shown frame into the frames to play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "replay/replay.h"

namespace replay {

// The match of a replay as it stood every so many frames, kept while Verify plays the replay
// through, so that any frame is reached by restoring the nearest one before it and playing
// on from there.
class Snapshots {
public:
    // A snapshot every two seconds of play: a seek then plays at most that many frames.
    static constexpr std::uint32_t kSpacingFrames = 120;
    // Never more than this many snapshots, so they stay within about 1.4 MB: each holds two
    // tanks and their bullets, about 660 bytes (measured by bench_viewer: an hour of play
    // keeps 1801 of them in 1.17 MB). A longer match spaces them farther apart; a seek then
    // plays at most 2531 frames, for a day-long match.
    static constexpr std::size_t kMostSnapshots = 2048;
    // The frames between two snapshots of a replay of `frames` frames.
    static std::uint32_t SpacingFor(std::uint32_t frames);

    // Called by Verify: before the first frame, with the playback at its start...
    void Start(const Replay& replay, const Playback& playback);
    // ... and after each frame played; keeps the frames on the spacing.
    void Offer(const Playback& playback);

    bool empty() const { return marks_.empty(); }
    std::size_t size() const { return marks_.size(); }
    std::uint32_t spacing() const { return spacing_; }
    // The snapshot of the latest frame at or before `frame`. Not when empty.
    const Playback::Mark& Before(std::uint32_t frame) const;

private:
    std::uint32_t spacing_ = kSpacingFrames;
    std::vector<Playback::Mark> marks_;  // marks_[i] holds frame i * spacing_
};

// Brings `playback` to the state after `frame` frames of its replay (no further than its
// last): restored from the nearest snapshot before, then played on without drawing. True
// when the frame reached ends the match by lives.
bool Seek(Playback& playback, const Snapshots& snapshots, std::uint32_t frame);

// The keys a viewer reads in one shown frame.
struct ViewerKeys {
    int pause = 0;        // presses of Space (or a pad's Start)
    bool fast = false;    // Right held
    bool slow = false;    // Left held
    int step = 0;         // presses of '.'
    int restart = 0;      // presses of Home
    int back = 0;         // presses of Page Up
    int forward = 0;      // presses of Page Down
};

enum class ViewerSpeed { normal, fast, slow };

// What one shown frame does: first go to `seek` (silently, as Seek does), then play `play`
// frames with their sounds, then draw.
struct ViewerTurn {
    std::optional<std::uint32_t> seek;
    int play = 0;
};

// The viewer of a replay of `frames` frames: paused or playing, at which speed, and where
// each shown frame goes.
class Viewer {
public:
    static constexpr int kFastFrames = 4;                // frames played a shown frame at 4x
    static constexpr int kSlowShows = 4;                 // shown frames a frame lasts at 1/4x
    static constexpr std::uint32_t kJumpFrames = 600;   // Page Up and Down: ten seconds

    explicit Viewer(std::uint32_t frames) : frames_(frames) {}

    // The turn of one shown frame, with `played` frames played so far. Space toggles the
    // pause once however often it was hit; Right held plays four frames, Left held one
    // every fourth shown frame (Right wins when both are held); `.` plays one frame per
    // press while paused and is ignored while playing. Home goes to the start, Page Up and
    // Down ten seconds back or on per press: never before the start, nor past the last
    // frame that is drawn (the one before the last), and never from there on.
    ViewerTurn Next(const ViewerKeys& keys, std::uint32_t played);

    bool paused() const { return paused_; }
    ViewerSpeed speed() const { return speed_; }

private:
    std::uint32_t frames_;
    bool paused_ = false;
    ViewerSpeed speed_ = ViewerSpeed::normal;
    int slow_shown_ = 0;  // shown frames since the last frame played at 1/4x
};

}  // namespace replay
