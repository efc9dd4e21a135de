// A network match at 100 ms round trip (45..55 ms each way) with 5% of datagrams lost, both
// sides in this process on real ENet links through the tests' UDP relay on loopback, paced
// at 60 frames a second as the display's schedule paces them. Prints: rollbacks a second and
// frames played again per rollback, the worst frame's CPU time and that of a rollback of 8
// frames, the frame-interval p99 against one-keyboard frames paced the same way in the same
// run, bytes a second each way, and how long a press on one side takes to show on the other.
// Targets: the p99 within 0.5 ms of one-keyboard play, under 8 KB/s each way, a press shown
// within the one-way delay plus one frame. Prints the numbers and never fails on them.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "combat/match.h"
#include "net_sides.h"
#include "platform/headless_control.h"

namespace {

using namespace netbench;

constexpr int kSeconds = 30;

// Sleeps to the next frame of the 16, 17, 17 ms schedule; returns how late the frame
// started against the schedule, ms.
class Pacer {
public:
    Pacer() : start_(now_ms()) {}
    double Next() {
        ++frame_;
        const double due = start_ + static_cast<double>(frame_ * 1000 / 60);
        timespec ts{};
        const double ns = due * 1e6;
        ts.tv_sec = static_cast<time_t>(ns / 1e9);
        ts.tv_nsec = static_cast<long>(ns - static_cast<double>(ts.tv_sec) * 1e9);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        const double late = now_ms() - due;
        // A frame that starts late starts the schedule afresh, as the display's does.
        if (late > 1.0) {
            start_ = now_ms();
            frame_ = 0;
        }
        return late;
    }

private:
    double start_;
    long frame_ = 0;
};

// The 99th percentile of how far each frame's interval strays from the schedule's: the
// difference of two neighbours' lateness.
double p99_deviation(const std::vector<double>& lateness) {
    std::vector<double> dev;
    for (std::size_t i = 1; i < lateness.size(); ++i) dev.push_back(std::abs(lateness[i] - lateness[i - 1]));
    std::sort(dev.begin(), dev.end());
    return dev.empty() ? 0.0 : dev[dev.size() * 99 / 100];
}

// The CPU time of a frame that must go back 8 frames: a side that played 8 frames on a
// prediction learns that the other player turned in the first of them.
double rollback_of_8_ms(const TArenaRef& arena) {
    double worst = 0;
    for (int round = 0; round < 50; ++round) {
        const auto session = NewSession(arena, nullptr, 0);
        MatchSession& s = *session;
        Hands hands{std::mt19937(static_cast<unsigned>(round)), true, 0};
        for (int f = 0; f < 300; ++f) {
            s.TakeRemote(static_cast<std::uint32_t>(f), {4}, 0);
            s.Advance(hands.Sample());
        }
        for (int f = 0; f < 8; ++f) s.Advance(hands.Sample());
        const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
        s.TakeRemote(300, std::vector<std::uint8_t>(8, 4 | 1), 0);
        s.Advance(hands.Sample());
        worst = std::max(worst, now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    return worst;
}

}  // namespace

int main() {
    platform::headless::reset();
    register_embedded_images();
    const TArenaRef arena = busiest_arena();

    // One-keyboard frames, paced the same way: the match's own frame, keys from a sample.
    std::vector<double> local_lateness;
    {
        TMatch match = TMatch::Create(arena, nullptr);
        Hands green{std::mt19937(1)}, red{std::mt19937(2)};
        Pacer pacer;
        for (int f = 0; f < 60 * 10; ++f) {
            local_lateness.push_back(pacer.Next());
            FrameInput input{green.Sample(), red.Sample(), static_cast<int>(f * 1000 / 60)};
            if (match.Update(input)) match = TMatch::Create(arena, nullptr);
        }
    }

    // The relay between the two sides.
    Link link = Connect(kSeconds + 30);
    if (!link.ok()) {
        std::printf("%s\n", link.error.c_str());
        StopRelay(link);
        return 0;
    }
    Side& host = link.host;
    Side& join = link.join;
    host.session = NewSession(arena, nullptr, 0);
    join.session = NewSession(arena, nullptr, 1);
    const platform::NetTraffic host_before = platform::net_traffic(host.link);
    const platform::NetTraffic join_before = platform::net_traffic(join.link);

    std::vector<double> net_lateness;
    std::vector<double> latencies;
    double pressed_at = -1;
    float red_angle_seen_by_host = 0;
    std::uint32_t matches = 0;
    Pacer pacer;
    const double began = now_ms();
    for (int f = 0; f < 60 * kSeconds; ++f) {
        net_lateness.push_back(pacer.Next());
        for (Side* s : {&host, &join}) {
            const double t0 = now_ms(CLOCK_THREAD_CPUTIME_ID);
            take(*s);
            if (s->session->CanAdvance() && !s->session->ShouldSlowDown()) {
                TankInput sample = s->hands.Sample();
                // Every two seconds the joiner turns once, and the host watches for it.
                if (s == &join) {
                    sample.turn_left = sample.turn_right = false;
                    if (f % 120 == 60 && pressed_at < 0) {
                        sample.turn_right = true;
                        pressed_at = now_ms();
                        red_angle_seen_by_host = host.session->Match().red->angle;
                    }
                }
                s->session->Advance(sample);
            } else {
                s->session->NoteWait();
            }
            send(*s);
            s->worst_cpu_ms = std::max(s->worst_cpu_ms, now_ms(CLOCK_THREAD_CPUTIME_ID) - t0);
        }
        if (pressed_at >= 0 && host.session->Match().red->angle != red_angle_seen_by_host) {
            latencies.push_back(now_ms() - pressed_at);
            pressed_at = -1;
        }
        if (host.session->ConfirmedOver() && join.session->ConfirmedOver()) {
            host.session = NewSession(arena, nullptr, 0);
            join.session = NewSession(arena, nullptr, 1);
            ++matches;
        }
    }
    const double seconds = (now_ms() - began) / 1000.0;
    const platform::NetTraffic host_after = platform::net_traffic(host.link);
    const platform::NetTraffic join_after = platform::net_traffic(join.link);
    StopRelay(link);

    std::printf("network match, %d s at %d..%d ms each way, %d%% lost (%u matches restarted)\n", kSeconds, kOneWayMs,
                kOneWayMs + kJitterMs, kLossPercent, matches);
    for (const Side* s : {&host, &join}) {
        const netplay::SessionStats& st = s->session->Stats();
        std::printf("  %-5s rollbacks %.1f/s, %.2f frames replayed each, longest %u; waits %llu, slow-downs %llu; "
                    "worst frame CPU %.3f ms\n",
                    s == &host ? "host" : "join", static_cast<double>(st.rollbacks) / seconds,
                    st.rollbacks ? static_cast<double>(st.frames_replayed) / static_cast<double>(st.rollbacks) : 0.0,
                    st.longest_rollback, static_cast<unsigned long long>(st.waits),
                    static_cast<unsigned long long>(st.slow_downs), s->worst_cpu_ms);
    }
    std::printf("  a frame that rolls back 8 frames: worst %.3f ms CPU\n", rollback_of_8_ms(arena));
    std::printf("  frame-interval p99 |interval - scheduled interval|: network %.3f ms, one keyboard %.3f ms\n",
                p99_deviation(net_lateness), p99_deviation(local_lateness));
    std::printf("  bytes/s host->join %.0f, join->host %.0f (link's own headers and resends included)\n",
                static_cast<double>(host_after.sent - host_before.sent) / seconds,
                static_cast<double>(join_after.sent - join_before.sent) / seconds);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        std::printf("  a press on one side shown on the other: median %.1f ms, worst %.1f ms (%zu presses; one-way "
                    "%d..%d ms, a frame 16.7 ms)\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size(), kOneWayMs,
                    kOneWayMs + kJitterMs);
    }
    return 0;
}
