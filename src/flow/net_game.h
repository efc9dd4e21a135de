// A match between two machines: connecting, the handshake, the host's arena choice, the
// rollback match and the game-over screen, each side driving its own tank.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "combat/match.h"
#include "controls/controls.h"
#include "flow/match_sounds.h"
#include "flow/net_options.h"
#include "platform/image.h"

// What a test program may watch of a network game; the game itself passes none.
struct NetWatch {
    // Each display frame of a match, before the local keys are sampled: the match as shown.
    std::function<void(const TMatch& shown, bool local_is_green)> on_match_frame;
    // Each confirmed frame's state hash, in order, frame 0 first, for every match.
    std::function<void(int match, std::uint32_t frame, std::uint64_t hash)> on_confirmed;
    // Each message a screen shows (connection problems, the other player leaving, ...).
    std::function<void(const std::string& text)> on_message;
};

// Runs the network game on the open display until a player leaves or the link ends; returns
// the exit status. The local player drives with either of the two key sets of `keys` (as
// keys.conf or --keys chose them) or either pad. `explosion` and `sounds` serve every match.
int play_net_game(const NetOptions& options, const KeySet& keys, const platform::ImageRef& explosion,
                  const GameSounds& sounds, const NetWatch* watch = nullptr);
