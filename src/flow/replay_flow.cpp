// Watching a kept match again.
#include "flow/replay_flow.h"

#include <utility>

#include "flow/match_loop.h"
#include "flow/replay_listing.h"
#include "flow/replay_viewing.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"

WatchedReplay open_replay_or_fail(const std::string& named) {
    std::string message;
    const std::string path = choose_replay(named, &message);
    if (path.empty()) platform::fail(message, platform::exit_status::replay_unreadable);
    WatchedReplay watched;
    std::optional<replay::Replay> replay = replay::Load(path, &message, &watched.snapshots);
    if (!replay) platform::fail(message, platform::exit_status::replay_unreadable);
    watched.replay = std::move(*replay);
    return watched;
}

namespace {

// A kept match played again, a frame at a time as it was played, with its caption. The
// viewer's own keys, read once a frame, decide what to play now: Space (or a pad's Start)
// pauses and resumes, Right held plays four frames a display frame and Left held one in
// four, `.` steps a frame while paused, Home starts again, Page Up and Page Down seek ten
// seconds back or on from the snapshots taken when the replay was checked. A seek is
// silent: the frames it passes are not heard.
class ReplayFrames : public FrameSource {
public:
    ReplayFrames(const WatchedReplay& watched, const platform::ImageRef& explosion)
        : watched_(watched), playback_(watched.replay, explosion), viewer_(watched.replay.frames) {}

    TMatch& Match() override { return playback_.match(); }
    int FramesNow(MatchHearing& /*hearing*/) override {
        const replay::ViewerTurn turn = viewer_.Next(read_viewer_keys(), playback_.frame());
        if (turn.seek) replay::Seek(playback_, watched_.snapshots, *turn.seek);
        return turn.play;
    }
    bool PlayNext(FrameInput& input) override {
        bool over = false;
        input = playback_.Step(over);
        return over;
    }
    bool Finished() const override { return playback_.finished(); }
    int ShownClock() const override { return playback_.clock(); }
    void DrawOver() override {
        draw_replay_caption(
            replay_caption(playback_.frame(), watched_.replay.frames, viewer_.speed(), viewer_.paused()));
    }
    bool EscFinishesFrame() const override { return false; }

private:
    const WatchedReplay& watched_;
    replay::Playback playback_;
    replay::Viewer viewer_;
};

}  // namespace

int watch_replay(const WatchedReplay& watched, const platform::ImageRef& explosion, const GameSounds& sounds) {
    for (;;) {
        ReplayFrames frames(watched, explosion);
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
