// Watching a kept match again.
#include "flow/replay_flow.h"

#include <utility>

#include "flow/match_loop.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"

replay::Replay open_replay_or_fail(const std::string& path) {
    std::string message;
    std::optional<replay::Replay> replay = replay::Load(path, &message);
    if (!replay) platform::fail(message, platform::exit_status::replay_unreadable);
    return std::move(*replay);
}

namespace {

// A kept match played again, a frame at a time as it was played. The viewer's own keys,
// read once a frame, decide how many frames to play now: Space pauses and resumes, the
// Right arrow held plays kFastFrames a display frame.
class ReplayFrames : public FrameSource {
public:
    ReplayFrames(const replay::Replay& replay, const platform::ImageRef& explosion)
        : playback_(replay, explosion), first_clock_(replay.first_clock) {}

    TMatch& Match() override { return playback_.match(); }
    int FramesNow() override {
        if (platform::key_hit_count(platform::key::space) != 0) paused_ = !paused_;
        if (paused_) return 0;
        return platform::key_is_down(platform::key::right) != 0 ? kFastFrames : 1;
    }
    bool PlayNext(FrameInput& input) override {
        bool over = false;
        input = playback_.Step(over);
        return over;
    }
    bool Finished() const override { return playback_.finished(); }
    int FirstClock() const override { return first_clock_; }
    bool EscFinishesFrame() const override { return false; }

private:
    static constexpr int kFastFrames = 4;
    replay::Playback playback_;
    int first_clock_;
    bool paused_ = false;
};

}  // namespace

int watch_replay(const replay::Replay& replay, const platform::ImageRef& explosion, const GameSounds& sounds) {
    for (;;) {
        ReplayFrames frames(replay, explosion);
        bool quit = false;
        const LoopEnd end = play_match(frames, sounds, nullptr, quit);
        if (end == LoopEnd::left) return platform::exit_status::ok;
        platform::flush_keyboard();
        if (end != LoopEnd::over) return platform::exit_status::ok;
        if (!game_over_screen(*frames.Match().green, *frames.Match().red, sounds, AfterGameOver::watch_again)) {
            return platform::exit_status::ok;
        }
        // The game-over screen never clears; the match's first frame starts on a clear one,
        // as it did when it was played.
        platform::clear_frame();
    }
}
