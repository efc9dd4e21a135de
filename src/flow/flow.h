// The program flow: start-up dialog, display, arena choice, matches and the game-over screen.
#pragma once

#include "flow/game_options.h"

// The main program. Returns 0 when the player ends the game from a match or the game-over
// screen; the other ends leave through terminate_program or the fatal path.
int main_program(const GameOptions& options);
// The two-player game.
int main_program();
