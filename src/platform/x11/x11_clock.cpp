// The millisecond clock and the absolute sleeps that pace frames, on CLOCK_MONOTONIC.
#include <cerrno>
#include <ctime>

#include "platform/clock.h"
#include "platform/x11/x11_internal.h"

namespace platform {
namespace x11 {
namespace {

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Taken on first use; start_process makes that use happen first thing in main().
std::int64_t origin_ns() {
    static const std::int64_t origin = monotonic_ns();
    return origin;
}

}  // namespace

std::int64_t elapsed_ns() { return monotonic_ns() - origin_ns(); }

void sleep_until_ms(std::int64_t ms) {
    const std::int64_t deadline = origin_ns() + ms * 1'000'000;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    // A signal wakes the sleep early: one that asks us to end leaves through the normal
    // path at once, any other goes back to sleep until the same deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        exit_if_signalled();
    }
}

}  // namespace x11

int millisecond_clock() {
    const std::int64_t ms = x11::elapsed_ns() / 1'000'000;
    // The count wraps after about 24.8 days, as a signed 32-bit count of milliseconds does;
    // elapsed_ms() compares across the wrap.
    return static_cast<int>(static_cast<std::uint32_t>(ms));
}

}  // namespace platform
