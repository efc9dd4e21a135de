// A kept match watched again in the display.
#pragma once

#include <string>

#include "flow/match_sounds.h"
#include "platform/image.h"
#include "replay/replay.h"

// Reads and checks the replay that --replay names, before the dialog, so a file that cannot
// be used never opens the display: the fatal path names the file and the reason, with the
// status replay_unreadable. The embedded images must be registered.
replay::Replay open_replay_or_fail(const std::string& path);

// Plays `replay` in the open display as it was played, with its sounds: Space pauses and
// resumes, the Right arrow held plays at four times the speed, M mutes, Esc ends. After the
// last frame of a match that ended by lives the game-over screen shows who won, and P there
// watches it again; a match left unfinished ends the program as it did.
// Returns the exit status.
int watch_replay(const replay::Replay& replay, const platform::ImageRef& explosion, const GameSounds& sounds);
