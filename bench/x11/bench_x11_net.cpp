// The frame intervals of a network match on the real display, against one-keyboard play in
// the same run: a window on a private Xvfb, each frame drawn and presented as the game does
// (the display's own 16, 17, 17 ms schedule paces them). The network frames are the host's,
// 100 ms round trip with 5% of datagrams lost through the tests' relay; the joining side
// runs in this process too, so its frame's work (taking in, rolling back, sending) is in
// every interval measured, which makes the network figure a little worse than a real host's.
// Target: the network p99 of |interval - 16.667 ms| within 0.5 ms of one-keyboard play.
// Prints the numbers and never fails on them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "assets/assets.h"
#include "combat/match.h"
#include "net_sides.h"
#include "platform/display.h"
#include "platform/image.h"
#include "platform/x11/x11_internal.h"
#include "xvfb_session.h"

namespace {

using namespace netbench;

constexpr int kSeconds = 30;
constexpr double kIdealMs = 1000.0 / 60.0;

struct Intervals {
    std::vector<double> ms;
    double last = -1;
    // After a frame is presented.
    void Presented() {
        const double now = now_ms();
        if (last >= 0) ms.push_back(now - last);
        last = now;
    }
    void Print(const char* what) const {
        double sum = 0;
        std::vector<double> dev;
        for (const double m : ms) {
            sum += m;
            dev.push_back(std::fabs(m - kIdealMs));
        }
        std::sort(dev.begin(), dev.end());
        std::printf("  %-13s %5zu frames: mean %.3f ms, |interval - 16.667| median %.3f, p99 %.3f, max %.3f ms\n", what,
                    ms.size(), sum / static_cast<double>(ms.size()), dev[dev.size() / 2], dev[dev.size() * 99 / 100],
                    dev.back());
    }
};

// One-keyboard frames: both tanks from sampled hands, the frame's state change, the picture.
Intervals one_keyboard(const TArenaRef& arena, const platform::ImageRef& explosion, int seconds) {
    Intervals intervals;
    TMatch match = TMatch::Create(arena, explosion);
    Hands green{std::mt19937(1)}, red{std::mt19937(2)};
    for (int f = 0; f < 60 * seconds; ++f) {
        const int clock = f * 1000 / 60;
        if (match.Update(FrameInput{green.Sample(), red.Sample(), clock})) match = TMatch::Create(arena, explosion);
        match.Draw(clock);  // presents the frame
        intervals.Presented();
    }
    return intervals;
}

}  // namespace

int main() {
    XvfbSession xvfb;
    if (!xvfb.ok()) {
        std::fprintf(stderr, "bench_x11_net: %s\n", xvfb.error().c_str());
        return 1;
    }
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    const TArenaRef arena = busiest_arena();
    const platform::ImageRef explosion = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(explosion);

    // Half the one-keyboard frames before the network match and half after, so a change in
    // the machine's load shows on both. The link is made after the first half: a link left
    // unpolled for seconds is counted lost.
    Intervals before = one_keyboard(arena, explosion, 5);
    Link link = Connect(kSeconds + 40);
    if (!link.ok()) {
        std::printf("%s\n", link.error.c_str());
        StopRelay(link);
        platform::x11::close_display();
        return 0;
    }

    Side& host = link.host;
    Side& join = link.join;
    host.session = NewSession(arena, explosion, 0);
    join.session = NewSession(arena, explosion, 1);
    Intervals network;
    unsigned matches = 0;
    for (int f = 0; f < 60 * kSeconds; ++f) {
        for (Side* s : {&host, &join}) {
            take(*s);
            if (s->session->CanAdvance() && !s->session->ShouldSlowDown()) {
                s->session->Advance(s->hands.Sample());
            } else {
                s->session->NoteWait();
            }
            send(*s);
        }
        // The host's picture, drawn from a copy as the game draws it.
        TMatch shown = host.session->Match().Clone();
        shown.Draw(host.session->ShownClock());  // presents the frame
        network.Presented();
        if (host.session->ConfirmedOver() && join.session->ConfirmedOver()) {
            host.session = NewSession(arena, explosion, 0);
            join.session = NewSession(arena, explosion, 1);
            ++matches;
        }
    }
    const netplay::SessionStats stats = host.session->Stats();
    StopRelay(link);
    Intervals after = one_keyboard(arena, explosion, 5);
    Intervals local = before;
    local.ms.insert(local.ms.end(), after.ms.begin(), after.ms.end());

    std::printf("frame intervals on the real display (Xvfb, software OpenGL), map 3\n");
    local.Print("one keyboard");
    network.Print("network host");
    std::printf("  network: %d..%d ms each way, %d%% lost, %u matches restarted; in the last match the host "
                "rolled back %llu times (%llu frames played again), waited %llu frames, slowed down %llu\n",
                kOneWayMs, kOneWayMs + kJitterMs, kLossPercent, matches,
                static_cast<unsigned long long>(stats.rollbacks), static_cast<unsigned long long>(stats.frames_replayed),
                static_cast<unsigned long long>(stats.waits), static_cast<unsigned long long>(stats.slow_downs));
    platform::x11::close_display();
    return 0;
}
