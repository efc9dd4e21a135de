// Choosing a replay from the command line: --replays lists the kept ones, and --replay
// without a file, with "last" or with a folder finds the one to watch.
#pragma once

#include <iosfwd>
#include <string>

// What --replay=last (and --replay alone) asks for: the newest automatic save.
inline constexpr const char* kNewestReplay = "last";

// The replay file that --replay's `named` stands for: kNewestReplay the newest automatic
// save, a folder the newest replay in it, anything else itself. Empty, with a message that
// names the folder and the reason in `message`, when there is none to watch.
std::string choose_replay(const std::string& named, std::string* message);

// Prints the automatic saves newest first, one a line: date and time, who played (the file
// does not say whether two players shared a keyboard or played over the network), the arena
// (map 1 to 3 beside the executable, else "own map"), length, result and the path to give
// --replay. A file that cannot be used is listed with the reason. The working directory must
// be the executable's (start-up) and the embedded images registered. Returns the exit status.
int print_replays(std::ostream& out, std::ostream& err);
