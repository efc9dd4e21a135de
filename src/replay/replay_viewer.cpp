// Watching a replay: its snapshots, seeking from them, and the viewer's keys.
#include "replay/replay_viewer.h"

#include <algorithm>
#include <cassert>

namespace replay {

std::uint32_t Snapshots::SpacingFor(std::uint32_t frames) {
    // Enough frames between two that the snapshots of every frame up to the last fit.
    const std::uint32_t spread = static_cast<std::uint32_t>(frames / kMostSnapshots + 1);
    return std::max(kSpacingFrames, spread);
}

void Snapshots::Start(const Replay& replay, const Playback& playback) {
    spacing_ = SpacingFor(replay.frames);
    marks_.clear();
    marks_.reserve(replay.frames / spacing_ + 1);
    marks_.push_back(playback.Save());
}

void Snapshots::Offer(const Playback& playback) {
    const std::uint32_t frame = playback.frame();
    if (frame % spacing_ == 0 && frame / spacing_ == marks_.size()) marks_.push_back(playback.Save());
}

const Playback::Mark& Snapshots::Before(std::uint32_t frame) const {
    assert(!marks_.empty());
    const std::size_t at = std::min<std::size_t>(frame / spacing_, marks_.size() - 1);
    return marks_[at];
}

void Playback::Restore(const Mark& mark) {
    reader_.TakePlace(mark.reader);
    const platform::ImageRef explosion = match_.explosion;
    match_ = mark.match.Clone();
    match_.explosion = explosion;
    clock_ = mark.clock;
}

bool Seek(Playback& playback, const Snapshots& snapshots, std::uint32_t frame) {
    // Going on from where the playback stands is cheaper than restoring, when it is nearer.
    const Playback::Mark& nearest = snapshots.Before(frame);
    if (frame < playback.frame() || nearest.reader.frame() > playback.frame()) playback.Restore(nearest);
    bool over = false;
    while (playback.frame() < frame && !playback.finished() && !over) playback.Step(over);
    return over;
}

ViewerTurn Viewer::Next(const ViewerKeys& keys, std::uint32_t played) {
    ViewerTurn turn;
    if (keys.pause != 0) paused_ = !paused_;
    speed_ = keys.fast ? ViewerSpeed::fast : keys.slow ? ViewerSpeed::slow : ViewerSpeed::normal;

    if (keys.restart != 0 || keys.back != 0 || keys.forward != 0) {
        const std::int64_t last_drawn = frames_ == 0 ? 0 : frames_ - 1;
        std::int64_t target = keys.restart != 0 ? 0 : played;
        target -= std::int64_t{keys.back} * kJumpFrames;
        target = std::max<std::int64_t>(target, 0);
        if (keys.forward != 0) {
            // Forward never past the last drawn frame, and never back from beyond it.
            const std::int64_t ahead = target + std::int64_t{keys.forward} * kJumpFrames;
            target = std::max(target, std::min(ahead, last_drawn));
        }
        turn.seek = static_cast<std::uint32_t>(target);
    }

    if (paused_) {
        slow_shown_ = 0;
        turn.play = keys.step;
        return turn;
    }
    switch (speed_) {
    case ViewerSpeed::normal: turn.play = 1; slow_shown_ = 0; break;
    case ViewerSpeed::fast: turn.play = kFastFrames; slow_shown_ = 0; break;
    case ViewerSpeed::slow:
        turn.play = ++slow_shown_ == kSlowShows ? 1 : 0;
        if (turn.play != 0) slow_shown_ = 0;
        break;
    }
    return turn;
}

}  // namespace replay
