// The command line: what the player asks for before the game starts.
#pragma once

#include <iosfwd>
#include <string>

#include "flow/flow.h"

// What the arguments ask for. Read before anything touches X, so --help and --version work
// without a display.
struct CommandLine {
    enum class Action { play, help, version, keys, replays, refuse };
    Action action = Action::play;
    GameOptions options;  // how to play, when the action is play
    std::string refused;  // the argument that was not understood, when the action is refuse
    std::string takes;    // for a known option with a value it does not take: the ones it does
    std::string why;      // or, for arguments that do not go together, what is wrong
};

// Reads argv[1] to argv[argc - 1] in order; the first --help, --version or refused argument
// decides. --computer[=easy|normal|hard] makes red the computer (normal without a level);
// another level is refused with the levels it takes. --record=FILE and --replay=FILE name a
// file, made absolute here (--replay excludes the other two); --replay alone and
// --replay=last ask for the newest automatic save (kNewestReplay), and --replay=FOLDER for
// the newest replay there, found when the game starts; --replays lists the kept replays;
// --keys prints the keys in force. No arguments means the two-player game. Called once by main(), before start-up changes the working directory.
CommandLine read_command_line(int argc, const char* const argv[]);

// Answers a command line that does not play: the usage or the version on `out`, or one line
// naming the refused argument (and the values it takes, for a known option) followed by the
// usage on `err`. Returns the exit status.
int answer_command_line(const CommandLine& command, std::ostream& out, std::ostream& err);
