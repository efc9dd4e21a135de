// The one loop every match is played through, whoever feeds it: the players at this
// machine (the computer may play red) or a recorded match watched again. The loop reads Esc
// and M, asks its frame source which frames to play now, plays them with their sounds,
// records what a recording wants, draws the match, and ends on the game-over screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "combat/match.h"
#include "flow/match_sounds.h"

class MatchRecording;

// Where a match's frames come from, and how many of them to play in this display frame.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // The match being played.
    virtual TMatch& Match() = 0;
    // The frames to play in this display frame, read once a frame after Esc and M: 1 for a
    // match in play; a watched replay's own controls decide (0 paused, more when fast); a
    // network match 0 while it waits for the other side. A frame a source plays again by
    // itself (a network match's rollback) is heard through `hearing`.
    virtual int FramesNow(MatchHearing& hearing) = 0;
    // The number of the frame PlayNext plays next, for a source that may play it again later
    // (a network match); nothing for one whose frames are played once.
    virtual std::optional<std::uint32_t> NextFrame() const { return std::nullopt; }
    // Plays the next frame's update; `input` gets what the frame took. True when the match
    // is over.
    virtual bool PlayNext(FrameInput& input) = 0;
    // Whether a frame is final once PlayNext has played it, and recorded so by the loop. A
    // network match's frames are final only when both sides' keys are known: it hands them
    // to the recording itself in AfterFrames.
    virtual bool FinalWhenPlayed() const { return true; }
    // Called once a display frame, after its frames are played.
    virtual void AfterFrames(MatchRecording* /*recording*/) {}
    // True when no frame is left to play (a replay of a match left unfinished, a network
    // match that cannot go on).
    virtual bool Finished() const { return false; }
    // True when the match has ended though no frame just played said so (a network match,
    // once both sides have confirmed its last frame).
    virtual bool Over() const { return false; }
    // The clock reading of the picture shown now: that of the last frame played.
    virtual int ShownClock() const = 0;
    // The match's picture, left on the surface for more to be drawn over it.
    virtual void DrawMatch() { Match().DrawPicture(ShownClock()); }
    // Drawn over the match's picture before it is presented (a watched replay's caption).
    virtual void DrawOver() {}
    // A match in play lets the frame of Esc finish, so the last picture the players see is
    // complete; watching a replay ends at once.
    virtual bool EscFinishesFrame() const { return true; }
};

// How a match loop ended.
enum class LoopEnd {
    over,    // a tank lost its last life
    left,    // Esc (or Back), or the quit flag already set
    ran_out  // the source had no more frames
};

// Plays `source`'s match a display frame at a time until it ends. `quit` is the run's quit
// flag: Esc sets it in a match in play and nothing clears it, so once set the next match
// ends before its first frame. Each frame played is recorded into `recording` when given.
LoopEnd play_match(FrameSource& source, const GameSounds& sounds, MatchRecording* recording, bool& quit);

// M mutes and unmutes the sound; read once a frame on every screen after the dialog.
void mute_on_m();

// What the game-over screen's third line offers.
enum class AfterGameOver {
    play_again,    // P starts another match
    watch_again,   // P watches the replay again
    host_decides   // the host chooses; this side waits
};

// What a network game does on its game-over screen each frame, after Esc and M and before the
// picture: it keeps the link served. `more_asked` once P was pressed. Returns true to play
// on, false to leave, nothing to stay on the screen.
using GameOverTurn = std::function<std::optional<bool>(bool more_asked)>;

// The game-over screen for a match that ended with these tanks, its sting with its first
// frame. Returns true when the player asks for more (P, unless the host decides), false
// when Esc ends the game; with `each_frame`, that decides instead once P was pressed.
bool game_over_screen(const TTank& green, const TTank& red, const GameSounds& sounds, AfterGameOver after,
                      const GameOverTurn& each_frame = nullptr);
