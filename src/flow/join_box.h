// The join box: `brakmoor --join` without a host asks for it in a small window before the
// start-up dialog, with the host joined last filled in.
#pragma once

#include <optional>
#include <string>

#include "flow/net_options.h"

// The file in the config directory that keeps the host joined last.
inline constexpr const char* kLastHostFile = "last-host";

// Asks for the host's name or address (HOST, HOST:PORT or [ADDRESS]:PORT) until one is
// given or the player gives up, and puts it into `options`. What the player types is told
// apart as --join= tells it; anything else gets a message and the box again. The host given
// is kept for next time. False when the box was cancelled or closed (the game then ends
// with status 0), or cannot be shown.
bool ask_join_address(NetOptions& options);
