// The players' own keys: keys.conf in the game's config directory.
//
// The file is text, one key a line: a tank, an action and a key, separated by blanks.
//
//     # Brakmoor keys
//     green turn-left  Z
//     green turn-right X
//     green drive      Q
//     green fire       A
//     red   fire       RIGHT_SHIFT
//
// Tanks are green and red; actions turn-left, turn-right, drive and fire. Keys are named by
// their place on the keyboard, as a US layout labels it (key_position_name: Z, 7, PERIOD,
// RIGHT_BRACKET, KP_1, LEFT, F5, ...), so a file means the same keys on every layout. Case is
// not looked at; '#' starts a comment; blank lines, and a UTF-8 byte order mark before the
// first line, are passed over. An action not given
// keeps its default key. Esc, P, M and the main row's digits belong to the screens.
#pragma once

#include <string>
#include <string_view>

#include "controls/controls.h"

// The keys the game plays with and where they came from.
struct KeysInForce {
    KeySet keys = KeySet::Defaults();
    std::string file;   // the file they were read from; empty for the defaults
    std::string error;  // why the file was not used ("FILE: line N: ..."); empty when it was
                        // used or there was none
};

// The keys of keys.conf's text `text`, read from `file` (named in the error): either all of
// the file's keys with the defaults for the actions it does not give, or, at the first
// fault, the defaults and one message naming the line and what is wrong. Never half a set.
KeysInForce read_keys_text(std::string_view text, const std::string& file);

// The keys from the player's keys.conf (config_file_path), or the defaults when there is
// none, when there is no home to look in, or when it cannot be read or used (`error` says
// why). A path too long for the system to look at holds no file: the defaults, and one
// line through warn. Called once at start-up.
KeysInForce load_keys();

// Tells the player, on stderr and in a message box, that their keys file was not used and
// why, and that the game plays with the default keys. Called at start-up, before the
// start-up dialog.
void report_keys_error(const std::string& error);
