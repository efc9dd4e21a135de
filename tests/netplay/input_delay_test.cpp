// The input delay picked from the link's round trip: the whole frames (of 1000/60 ms) that
// half the round trip lasts, never more than two.
#include <gtest/gtest.h>

#include <climits>

#include "netplay/input_delay.h"

namespace {

TEST(InputDelay, WholeFramesOfTheOneWayTripAtMostTwo) {
    const struct {
        int round_trip_ms;
        int frames;
    } cases[] = {
        {INT_MIN, 0}, {-1, 0}, {0, 0},  // nothing measured
        {1, 0},      {20, 0},  {33, 0},  // a LAN, a town
        {34, 1},     {50, 1},  {66, 1},  // 17 ms to 33 ms one way
        {67, 2},     {100, 2}, {300, 2}, {60000, 2}, {INT_MAX, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(netplay::input_delay_for_round_trip(c.round_trip_ms), c.frames) << c.round_trip_ms << " ms";
    }
}

}  // namespace
