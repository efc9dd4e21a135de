// The screens from a pad as well as the keyboard: which pad button stands for which key.
#pragma once

#include "platform/pads.h"

// The line the arena choice shows under its title while a pad is connected.
constexpr const char* kPadArenaHint = "Pad: X = 1, Y = 2, B = 3";

// Whether the key `code`, or `button` on either pad, was pressed since it was last read.
// Reads the key and the button on both slots every time, so a press is used up in the
// frame that reads it whichever of them made it: Back read with Esc, Start with P, X, Y
// and B with the digits of the arena choice.
bool screen_pressed(int code, platform::PadButton button);

// The arena a main-row digit 1 to 3 (or X, Y, B on a pad) chooses in this frame, 0 when
// none. All three are read every time, so the last one read in a frame wins.
int arena_pressed();

// Draws kPadArenaHint below the arena choice's title while a pad is connected.
void draw_pad_arena_hint();
