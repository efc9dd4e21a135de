// The screens and keys a match and a watched replay share.
#pragma once

#include "combat/tank.h"
#include "flow/match_sounds.h"

// M mutes and unmutes the sound; read once a frame on every screen after the dialog.
void mute_on_m();

// The game-over screen for a match that ended with these tanks, its sting with its first
// frame; `again` says what P does. Returns true when the player asks for another match (P),
// false when Esc ends the game.
bool game_over_screen(const TTank& green, const TTank& red, const GameSounds& sounds,
                      const char* again = "Press 'P' to play again");
