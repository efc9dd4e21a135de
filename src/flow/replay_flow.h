// Replays in the program flow: every match recorded as it is played and kept when it ends,
// and a kept match watched again in the display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arena/arena.h"
#include "combat/match.h"
#include "flow/flow.h"
#include "flow/match_sounds.h"
#include "platform/image.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"

// The recording of one match: made when the match starts, fed once a frame, kept when the
// match loop ends: among the automatic saves and, with --record, in the player's file.
// Should the program end in the middle of the match (its window closed, a signal, the X
// server gone), the match is kept on the way out as one left unfinished.
class MatchRecording {
public:
    // For the match just started on `arena`, made from `map_file_name`. `seed` is that of
    // the computer's random choices in this match (0 when nothing uses one).
    MatchRecording(const GameOptions& options, const std::string& map_file_name, const TArena& arena,
                   std::uint64_t seed);
    // For a match whose map and keys are known otherwise (a network match: the host's map
    // bytes, each confirmed frame's input); `record_file` empty without --record.
    MatchRecording(replay::About about, std::string record_file);
    ~MatchRecording();
    MatchRecording(const MatchRecording&) = delete;
    MatchRecording& operator=(const MatchRecording&) = delete;

    // Called once a frame right after the match's update, with the input it took.
    void Add(const FrameInput& input, const TMatch& after) { recorder_.Add(input, after); }
    // Keeps the match; `ended_by_lives` when a tank lost its last life. Called once, when
    // the match loop has ended. A match that never played a frame is not kept. Trouble
    // saving is one line on stderr for each place that failed; play goes on.
    void Keep(bool ended_by_lives);

private:
    replay::Recorder recorder_;
    std::string record_file_;
    bool kept_ = false;
};

// A replay to watch, with the snapshots of its match taken while it was checked.
struct WatchedReplay {
    replay::Replay replay;
    replay::Snapshots snapshots;
};

// Reads and checks the replay that --replay names (a file, a folder or the last match, as
// choose_replay finds it), before the dialog, so a file that cannot be used never opens the
// display: the fatal path names the file (or folder) and the reason, with the status
// replay_unreadable. The embedded images must be registered.
WatchedReplay open_replay_or_fail(const std::string& named);

// Plays `watched` in the open display as it was played, with its sounds and its caption:
// Space (or a pad's Start) pauses and resumes, the Right arrow held plays at four times the
// speed and the Left arrow at a quarter, `.` steps a frame while paused, Home starts again,
// Page Up and Page Down go ten seconds back or on, M mutes, Esc (or a pad's Back) ends.
// After the last frame of a match that ended by lives the game-over screen shows what it
// showed then, and P there watches it again; a match left unfinished ends the program as it
// did. Returns the exit status.
int watch_replay(const WatchedReplay& watched, const platform::ImageRef& explosion, const GameSounds& sounds);
