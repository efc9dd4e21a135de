// How the game is played for the whole run, as the command line chose it.
#pragma once

#include <optional>
#include <string>

#include "computer/computer.h"
#include "flow/net_options.h"

struct GameOptions {
    // When set, the computer plays the red tank at this level; otherwise two people play.
    std::optional<computer::Level> computer;
    // When set, the run watches this replay instead of playing (an absolute path).
    std::optional<std::string> replay_file;
    // When set, each match is also saved here (an absolute path), replacing the one before.
    std::optional<std::string> record_file;
    // When set, a match with a player on another machine instead.
    std::optional<NetOptions> net;
};
