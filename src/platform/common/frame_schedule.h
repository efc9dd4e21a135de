// The millisecond schedule that paces frames when the retrace cannot: at 60 Hz the
// intervals run 16, 17, 17, 16, 17, 17 ms, 60 frames in every second.
#pragma once

#include <cstdint>

namespace platform {

class FrameSchedule {
public:
    // Starts the schedule at `now_ms`: the first frame is due one interval later.
    void start(std::int64_t now_ms, int hz) {
        hz_ = hz > 0 ? hz : 60;
        step_ = 1000 / hz_;
        remainder_ = 1000 - step_ * hz_;
        carry_ = 0;
        next_ = now_ms;
        advance();
    }

    // The time at which the frame presented at `now_ms` is due. When that time has already
    // passed, the schedule restarts from `now_ms`: late frames are not made up. Moves the
    // schedule on to the following frame.
    std::int64_t due(std::int64_t now_ms) {
        if (next_ < now_ms) {
            next_ = now_ms;
        }
        const std::int64_t at = next_;
        advance();
        return at;
    }

private:
    void advance() {
        next_ += step_;
        carry_ += remainder_;
        if (carry_ >= hz_) {
            carry_ -= hz_;
            next_ += 1;
        }
    }

    int hz_ = 60;
    int step_ = 16;
    int remainder_ = 40;
    int carry_ = 0;
    std::int64_t next_ = 0;
};

}  // namespace platform
