// A kept match watched again in the display.
#pragma once

#include <string>

#include "flow/match_sounds.h"
#include "platform/image.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"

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
// After the last frame of a match that ended by lives the game-over screen shows who won,
// and P there watches it again; a match left unfinished ends the program as it did.
// Returns the exit status.
int watch_replay(const WatchedReplay& watched, const platform::ImageRef& explosion, const GameSounds& sounds);
