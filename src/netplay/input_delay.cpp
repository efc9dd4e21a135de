#include "netplay/input_delay.h"

namespace netplay {

namespace {

constexpr int kMostAutoDelay = 2;
// One frame of the game's 60 a second, in thousandths of a millisecond (16.667 ms).
constexpr long long kFrameUs = 1'000'000 / 60;

}  // namespace

int input_delay_for_round_trip(int round_trip_ms) {
    if (round_trip_ms <= 0) return 0;
    const long long one_way_us = static_cast<long long>(round_trip_ms) * 1000 / 2;
    const long long frames = one_way_us / kFrameUs;
    return frames >= kMostAutoDelay ? kMostAutoDelay : static_cast<int>(frames);
}

}  // namespace netplay
