// The millisecond clock and overflow-free comparisons against stored times.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since start-up, monotonic, as a signed 32-bit count.
int millisecond_clock();

// Milliseconds from `start` to `now`, correct across the wrap of the 32-bit count for
// spans below 2^31 ms. The game's "now < start + d" is written elapsed_ms(now, start) < d,
// which never overflows.
inline std::int32_t elapsed_ms(std::int32_t now, std::int32_t start) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(start));
}

}  // namespace platform
