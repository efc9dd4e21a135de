// The messages two games exchange in a network match, and their strict byte form.
// Which message may come when, and what it leads to: the table in peer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "arena/arena.h"

namespace netplay {

// The first bytes of every handshake: a datagram from anything else is not taken for a game.
constexpr std::uint32_t kProtocolMagic = 0x52'4D'4B'42;  // "BKMR" on the wire
// Raised whenever a message's form or meaning changes; both sides must send the same.
constexpr std::uint16_t kProtocolVersion = 2;

// Limits a decoder holds every message to; anything past them is malformed.
constexpr std::size_t kMaxVersionText = 32;
constexpr std::size_t kMaxInputsPerPacket = 120;  // two seconds of frames
constexpr std::size_t kMaxMapBytes = TArena::kMaxMapBytes;  // the same bound as a replay's map
constexpr std::uint32_t kMaxFrame = 0x7fff'ffff;

// The first message each side sends once connected. Its layout never changes with the
// protocol version, so a game of another version can still be named in the refusal.
struct Hello {
    std::uint32_t magic = kProtocolMagic;
    std::uint16_t protocol = kProtocolVersion;
    std::string game_version;          // printable ASCII, as --version shows it
    std::uint64_t determinism_hash = 0;  // the start-up match's state hash

    bool operator==(const Hello&) const = default;
};

// One side's key samples (TankInput bits) for frames first_frame, first_frame + 1, ...: every
// sample the other side has not yet acknowledged, so a lost packet costs nothing. Sent
// unreliably, every frame.
struct Inputs {
    std::uint16_t match = 0;        // which match of the run (both sides count them)
    std::uint32_t ack = 0;          // the number of the other side's samples received in order
    std::uint32_t first_frame = 0;
    std::int8_t advantage = 0;      // how many frames the sender sees itself ahead
    std::vector<std::uint8_t> samples;  // 1..kMaxInputsPerPacket, each below 16

    bool operator==(const Inputs&) const = default;
};

// A moment on the host's wall clock, to the second: what names both sides' replays of a
// match. All zero when not known.
struct WallTime {
    std::uint16_t year = 0;
    std::uint8_t month = 0;   // 1..12
    std::uint8_t day = 0;     // 1..31
    std::uint8_t hour = 0;    // 0..23
    std::uint8_t minute = 0;  // 0..59
    std::uint8_t second = 0;  // 0..60

    bool operator==(const WallTime&) const = default;
};

// The host's arena for the next match, with the map file's bytes, so both play the same.
struct ArenaChoice {
    std::uint16_t match = 0;
    std::uint8_t arena_number = 1;  // 1..3
    std::int32_t start_clock = 0;   // the match clock's reading at frame 0
    std::string map;                // the map file's bytes, at most kMaxMapBytes
    WallTime started;               // when the host chose it

    bool operator==(const ArenaChoice&) const = default;
};

// The host pressed P on the game-over screen: it is choosing the next arena.
struct Again {
    std::uint16_t match = 0;  // the match that just ended
    bool operator==(const Again&) const = default;
};

// The sender ends the game (Esc). In a match it keeps the first `frames` frames as its replay,
// each of them confirmed on its side; the inputs they need went out before, reliably, so the
// other side can keep the very same frames.
struct Leave {
    std::uint32_t frames = 0;  // at most kMaxFrame
    bool operator==(const Leave&) const = default;
};

// The hash of the sender's confirmed state at the start of `frame`.
struct StateHash {
    std::uint16_t match = 0;
    std::uint32_t frame = 0;
    std::uint64_t hash = 0;

    bool operator==(const StateHash&) const = default;
};

using Message = std::variant<Hello, Inputs, ArenaChoice, Again, Leave, StateHash>;

// The bytes of a message. The message must be within the limits above.
std::vector<std::uint8_t> Encode(const Message& message);

// The message in `size` bytes, or nothing when they are not exactly one well-formed message
// within the limits: unknown type, cut short, bytes left over, a count, arena number, sample
// or text out of range. Never reads past `size`, never throws.
std::optional<Message> Decode(const std::uint8_t* data, std::size_t size);

}  // namespace netplay
