// The screens of a network game that are not the match: messages, waiting, game over; and
// the record a desync leaves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "netplay/peer.h"

namespace net_screens {

// Draws `lines` (the first in white, the rest grey) and presents one frame.
void show_lines(const std::vector<std::string>& lines);

// Shows `lines` until Esc or a pad's Back (any key or pad button when `any_key`) or, when
// `close_after_ms` is above 0, that long; `each_frame` runs first in every frame (the link
// is polled there).
void message_screen(const std::vector<std::string>& lines, bool any_key, int close_after_ms,
                    const std::function<void()>& each_frame);

// True when any key or any button of either pad was pressed since the last look (every
// key's and button's count is read).
bool any_key_hit();

// Writes the record of a match that went out of step under $XDG_STATE_HOME/brakmoor (else
// ~/.local/state/brakmoor, else the temporary directory). Returns the file's path, or ""
// when nothing could be written.
std::string write_desync_record(const netplay::DesyncRecord& record);

}  // namespace net_screens
