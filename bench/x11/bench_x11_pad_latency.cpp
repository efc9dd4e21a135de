// From a press to the tank's turn on screen, a pad's against a key's, in the same run of
// the real game under a private Xvfb. The pad is the window tests' evdev stand-in
// (preloaded into the game): a D-pad push is written into its device; the key is Z pressed
// through XTest. The clock starts when the press is handed over (written, or sent to the
// server) and stops when a small region around the green tank, read with XGetImage every
// ~0.5 ms, changes. Both include waiting for the next frame (up to 16.7 ms at 60 frames a
// second). Prints the numbers and never fails on them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_pads.h"
#include "scratch_dir.h"
#include "xserver.h"

namespace {

using Clock = std::chrono::steady_clock;

// The green tank's start box, which every 45-degree turn of the tank changes.
constexpr int kLeft = 75, kTop = 275, kSize = 50;

std::vector<unsigned char> region(Display* d, Window w) {
    XImage* image = XGetImage(d, w, kLeft, kTop, kSize, kSize, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<unsigned char> bytes(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

// Milliseconds from `press` to a change of the region, or -1 after a second without one.
double time_to_change(Display* d, Window w, const std::vector<unsigned char>& before,
                      Clock::time_point press) {
    while (Clock::now() - press < std::chrono::seconds(1)) {
        if (region(d, w) != before) return std::chrono::duration<double, std::milli>(Clock::now() - press).count();
        ::usleep(500);
    }
    return -1.0;
}

struct Summary {
    double median = 0, p90 = 0, mean = 0;
};
Summary summarise(std::vector<double> v) {
    Summary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p90 = v[std::min(v.size() - 1, v.size() * 9 / 10)];
    for (const double x : v) s.mean += x / static_cast<double>(v.size());
    return s;
}

void BM_PressToTurnOnScreen(benchmark::State& state) {
    xtest::XServer x;
    FakeInputDir input;
    ScratchDir config;
    if (!x.ok() || !input.ok() || !config.ok()) {
        state.SkipWithError("no X server or scratch directory");
        return;
    }
    auto env = input.environment(FAKE_EVDEV_PATH);
    env.emplace_back("XDG_CONFIG_HOME", config.path());
    auto game = x.launch({BRAKMOOR_GAME_PATH}, "", env);
    const auto dialog = game ? x.wait_for_window_by_name("Brakmoor", 60000) : std::nullopt;
    if (!dialog) {
        state.SkipWithError("the game did not start");
        return;
    }
    while (x.window_exists(*dialog)) {
        x.click_in(*dialog, 50, 52);
        xtest::wait_until([&] { return !x.window_exists(*dialog); }, 3000);
    }
    const auto window = x.wait_for_window_of_pid(game->pid(), 60000);
    if (!window) {
        state.SkipWithError("no display window");
        return;
    }
    x.focus(*window);
    ::usleep(500000);
    x.tap_key("1");
    FakePad pad(input, 0);
    if (!pad.plug()) {
        state.SkipWithError("the pad was never opened");
        return;
    }
    ::usleep(1000000);

    Display* d = XOpenDisplay(x.display_name().c_str());
    std::vector<double> by_pad, by_key;
    for (auto _ : state) {
        for (int round = 0; round < 30; ++round) {
            for (const bool use_pad : {true, false}) {
                const std::vector<unsigned char> before = region(d, *window);
                Clock::time_point press;
                if (use_pad) {
                    press = Clock::now();
                    pad.axis(ABS_HAT0X, -1);
                } else {
                    x.key_down("z");
                    press = Clock::now();
                }
                const double ms = time_to_change(d, *window, before, press);
                if (ms >= 0) (use_pad ? by_pad : by_key).push_back(ms);
                if (use_pad) {
                    pad.axis(ABS_HAT0X, 0);
                } else {
                    x.key_up("z");
                }
                ::usleep(150000);
            }
        }
    }
    XCloseDisplay(d);
    const Summary p = summarise(by_pad), k = summarise(by_key);
    state.counters["pad_median_ms"] = p.median;
    state.counters["pad_p90_ms"] = p.p90;
    state.counters["pad_mean_ms"] = p.mean;
    state.counters["key_median_ms"] = k.median;
    state.counters["key_p90_ms"] = k.p90;
    state.counters["key_mean_ms"] = k.mean;
    state.counters["turns_seen"] = static_cast<double>(by_pad.size() + by_key.size());
    x.tap_key("Escape");
    game->wait_for_exit(10000);
    game->stop();
}
BENCHMARK(BM_PressToTurnOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
