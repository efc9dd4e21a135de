#include "platform/common/frame_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Presents every frame the moment it becomes due, as a fast loop would.
std::vector<std::int64_t> intervals(int frames, int hz) {
    platform::FrameSchedule schedule;
    schedule.start(1000, hz);
    std::vector<std::int64_t> out;
    std::int64_t now = 1000;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t due = schedule.due(now);
        out.push_back(due - now);
        now = due;
    }
    return out;
}

TEST(FrameSchedule, SixtyHertzRuns16_17_17) {
    const auto gaps = intervals(9, 60);
    EXPECT_EQ(gaps, (std::vector<std::int64_t>{16, 17, 17, 16, 17, 17, 16, 17, 17}));
}

TEST(FrameSchedule, SixtyFramesFillEverySecondExactly) {
    for (const int hz : {60, 50, 75}) {
        SCOPED_TRACE(hz);
        std::int64_t total = 0;
        for (const std::int64_t gap : intervals(hz * 3, hz)) total += gap;
        EXPECT_EQ(total, 3000);
    }
}

TEST(FrameSchedule, LateFramesAreNotMadeUp) {
    platform::FrameSchedule schedule;
    schedule.start(0, 60);
    EXPECT_EQ(schedule.due(0), 16);
    // The frame after a 100 ms stall is shown at once, and the schedule runs on from there
    // instead of rushing through the frames it missed.
    EXPECT_EQ(schedule.due(150), 150);
    const std::int64_t next = schedule.due(150);
    EXPECT_GE(next, 166);
    EXPECT_LE(next, 167);
}

}  // namespace
