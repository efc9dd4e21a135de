// The program flow: start-up dialog, display, arena choice, matches and the game-over screen.
#pragma once

#include <optional>
#include <string>

#include "computer/computer.h"
#include "flow/net_options.h"

// How the game is played for the whole run.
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

// The main program. Returns 0 when the player ends the game from a match or the game-over
// screen; the other ends leave through terminate_program or the fatal path.
int main_program(const GameOptions& options);
// The two-player game.
int main_program();
