// The inputs of a replay's frames stored as changes: the pieces the recorder, the reader
// and the file's coding share. Internal to the replay module.
#pragma once

#include <cstdint>
#include <vector>

#include "combat/frame_input.h"

namespace replay::changes {

// Live play paces frames at 16, 17, 17 ms (FrameTime's steps); a clock reading that keeps
// to that schedule costs nothing. `phase` (0..2) says where the schedule stood at frame 1;
// the interval expected before `frame` (1 and on):
inline std::uint32_t ExpectedInterval(std::uint8_t phase, std::uint32_t frame) {
    const std::int64_t step = (phase + (frame - 1) % 3) % 3;
    return static_cast<std::uint32_t>(FrameTime(step + 1) - FrameTime(step));
}

// Both tanks' keys in one byte: green in the low four bits, red in the high four.
inline std::uint8_t PackKeys(const FrameInput& input) {
    return static_cast<std::uint8_t>(input.green.Bits() | (input.red.Bits() << 4));
}

// A record of the changes: its first byte holds what changes in its low two bits (1 the
// keys, 2 the clock, 3 both) and in its high six the frames before it that change nothing
// (63: that count less 63 follows as a varint).
constexpr std::uint8_t kKeysChange = 1;
constexpr std::uint8_t kClockChange = 2;
constexpr std::uint32_t kLongRun = 63;

// The schedule's phase under which `inputs` has the fewest clock readings off it.
std::uint8_t BestPhase(const std::vector<FrameInput>& inputs);
// The changes of `inputs` under `phase`; the first frame's clock is kept apart.
std::vector<std::uint8_t> Encode(const std::vector<FrameInput>& inputs, std::uint8_t phase);

// Unsigned LEB128, at most 32 bits.
void PutVarint(std::vector<std::uint8_t>& out, std::uint32_t value);
// Reads one at `at` from `bytes`, moving `at` on. False for a varint that runs past the
// end, is longer than it need be, or does not fit 32 bits.
bool GetVarint(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::uint32_t& value);

// Small signed numbers as small unsigned ones: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
inline std::uint32_t ZigZag(std::int32_t n) {
    return (static_cast<std::uint32_t>(n) << 1) ^ static_cast<std::uint32_t>(n >> 31);
}
inline std::int32_t UnZigZag(std::uint32_t n) {
    return static_cast<std::int32_t>((n >> 1) ^ (~(n & 1) + 1));
}

}  // namespace replay::changes
