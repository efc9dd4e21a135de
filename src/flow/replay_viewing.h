// Watching a replay in the flow: the viewer's keys, read from the keyboard and the pads, and
// the caption, "REPLAY", the time played and the whole length, the speed and the pause,
// drawn over the top row of blocks between the two rows of life icons, where it hides
// nothing of the arena. A live match never shows it.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_viewer.h"

// The viewer's keys of this shown frame: Space or a pad's Start pauses, Right and Left held
// change the speed, `.` steps, Home, Page Up and Page Down seek. Reads each of them once,
// so their presses are used up. Esc and a pad's Back, which end the watching, are the
// caller's to read first.
replay::ViewerKeys read_viewer_keys();

// "mm:ss" of `frames` at 60 frames a second, whole seconds (more minute digits past 99).
std::string replay_time(std::uint32_t frames);

// The caption's text after `played` of the replay's `frames` frames: "REPLAY  00:12 / 01:05",
// then "  4x" or "  1/4x" when not at 1x, then "  PAUSED" while paused.
std::string replay_caption(std::uint32_t played, std::uint32_t frames, replay::ViewerSpeed speed, bool paused);

// Draws `caption` centred on the display, its glyph cells' top at kReplayCaptionTop: yellow,
// which no block, tank or icon shows, over a black shadow one pixel down and right, so it
// reads over blocks and ground alike. Leaves the draw colour white.
constexpr int kReplayCaptionTop = 4;
void draw_replay_caption(const std::string& caption);
