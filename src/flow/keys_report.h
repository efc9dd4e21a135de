// brakmoor --keys: the keys in force, by position and as the player's keyboard prints them.
#pragma once

#include <iosfwd>

#include "flow/keys_file.h"

// Writes the keys of both tanks in `keys` on `out`: where they came from, then one line per
// tank and action with the key's position name and what the player's keyboard layout
// prints on it. Without an X display it says so and gives the position names alone.
// Returns the exit status (0).
int print_keys(const KeysInForce& keys, std::ostream& out);
