// The clock of a network match, counted by frames: both sides read the same value for every
// frame without sharing a wall clock, and the readings keep the display's 60 Hz pace of
// 16, 17, 17 ms, sixty frames to the second.
#include <gtest/gtest.h>

#include <cstdint>

#include "netplay/net_state.h"

namespace {

struct ClockCase {
    std::uint32_t frame;
    int since_start_ms;  // written out from the 16, 17, 17 ms pace
};

// Frame 1 comes 16 ms in, frame 2 17 ms later, frame 3 17 ms after that; every second holds
// exactly 60 frames, so frame 60 reads 1000 and frame 120 2000; frame 121 starts the next
// 16, 17, 17 run; frame 270 is four and a half seconds in.
constexpr ClockCase kCases[] = {
    {0, 0}, {1, 16}, {2, 33}, {3, 50}, {4, 66}, {60, 1000}, {120, 2000}, {121, 2016}, {122, 2033}, {270, 4500},
};

TEST(NetFrameClock, ReadsTheSixtyHertzPaceFromAnyStart) {
    for (const int start : {0, 1000, 123456}) {
        for (const ClockCase& c : kCases) {
            EXPECT_EQ(netplay::FrameClock(start, c.frame), start + c.since_start_ms)
                << "start " << start << ", frame " << c.frame;
        }
    }
}

TEST(NetFrameClock, WrapsAsTheMillisecondClockDoes) {
    // A start just below the top of the 32-bit clock: later frames read past the wrap, and
    // the difference from the start is what every rule compares.
    const int start = 0x7fffffff - 10;
    for (const ClockCase& c : kCases) {
        const std::uint32_t since = static_cast<std::uint32_t>(netplay::FrameClock(start, c.frame)) -
                                    static_cast<std::uint32_t>(start);
        EXPECT_EQ(since, static_cast<std::uint32_t>(c.since_start_ms)) << "frame " << c.frame;
    }
}

}  // namespace
