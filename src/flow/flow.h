// The program flow: start-up dialog, display, arena choice, matches and the game-over screen.
#pragma once

// The main program. Returns 0 when the player ends the game from a match or the game-over
// screen; the other ends leave through terminate_program or the fatal path.
int main_program();
