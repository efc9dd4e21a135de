// What reading two gamepads costs the real backend per frame. The game runs GLFW's own
// joystick code on two fake evdev pads (the window tests' stand-in, tests/support/
// fake_evdev.cpp, preloaded: the program starts itself again with LD_PRELOAD set), under a
// private Xvfb, and times one frame's input reading as the match loop does it (one look at
// the devices, then Esc or Back, M, both tanks' keys and pads) with no pad, two idle pads,
// and two pads whose sticks and triggers move every frame. The difference is what the pads add. Prints the numbers and
// never fails on them; the mean time is thread CPU time per frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/match.h"
#include "controls/controls.h"
#include "flow/screen_pads.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/x11/x11_internal.h"
#include "xvfb_session.h"

namespace {

constexpr const char* kPadDescription =
    "name Microsoft X-Box 360 pad\nid 3 045e 028e 0114\n"
    "key 304 305 307 308 310 311 314 315 316 317 318\n"
    "abs 0 -32768 32767 16 128\nabs 1 -32768 32767 16 128\nabs 2 0 255 0 0\n"
    "abs 3 -32768 32767 16 128\nabs 4 -32768 32767 16 128\nabs 5 0 255 0 0\n"
    "abs 16 -1 1 0 0\nabs 17 -1 1 0 0\n";

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A fake pad's writing end, once the game has opened it.
struct Pad {
    std::string node;
    int fd = -1;
    void send(int type, int code, int value) const {
        input_event e{};
        e.type = static_cast<__u16>(type);
        e.code = static_cast<__u16>(code);
        e.value = value;
        if (::write(fd, &e, sizeof e) != static_cast<ssize_t>(sizeof e)) std::abort();
    }
};

std::vector<Pad> plug_pads(int count) {
    const std::string dir = std::getenv("FAKE_EVDEV_DIR");
    std::vector<Pad> pads;
    for (int i = 0; i < count; ++i) {
        Pad p{dir + "/event" + std::to_string(i)};
        std::ofstream(p.node + ".pad") << kPadDescription;
        if (::mkfifo(p.node.c_str(), 0600) != 0) std::abort();
        for (int tries = 0; tries < 2000 && p.fd < 0; ++tries) {
            platform::pad_connected(0);  // lets GLFW hear of the new node and open it
            p.fd = ::open(p.node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (p.fd < 0) ::usleep(1000);
        }
        if (p.fd < 0) std::abort();
        pads.push_back(p);
    }
    return pads;
}

void pull_pads(std::vector<Pad>& pads) {
    for (Pad& p : pads) {
        std::filesystem::remove(p.node);
        std::filesystem::remove(p.node + ".pad");
        ::close(p.fd);
    }
    pads.clear();
    for (int i = 0; i < 10; ++i) platform::pad_connected(0);
}

// Arg 0: pads plugged in (0 or 2); arg 1: whether their sticks and triggers move each frame.
void BM_FrameInputWithPads(benchmark::State& state) {
    XvfbSession x;
    if (!x.ok()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    auto arena = std::make_shared<TArena>();
    TMatch match = TMatch::Create(arena, platform::load_image("incbin::bang.png", -1));
    const KeySet keys = KeySet::Defaults();
    std::vector<Pad> pads = plug_pads(static_cast<int>(state.range(0)));
    const bool moving = state.range(1) != 0;
    int frame = 0;
    for (auto _ : state) {
        if (moving) {
            for (const Pad& p : pads) {
                p.send(EV_ABS, ABS_X, (frame % 2) != 0 ? 20000 : -20000);
                p.send(EV_ABS, ABS_RZ, (frame % 2) != 0 ? 255 : 0);
                p.send(EV_SYN, SYN_REPORT, 0);
            }
        }
        ++frame;
        // Frames come 16 ms apart and the backend reads pads at most once a millisecond:
        // a pause keeps every timed frame one that reads them, as in play.
        ::usleep(1200);
        const double start = thread_cpu_seconds();
        {
            const DeviceFrame devices;
            bool quit = screen_pressed(platform::key::escape, platform::PadButton::back);
            quit = platform::key_hit_count(platform::key::letter('M')) != 0 || quit;
            const FrameInput input = ReadLocalFrame(keys, match, frame * 16);
            benchmark::DoNotOptimize(input);
            benchmark::DoNotOptimize(quit);
        }
        state.SetIterationTime(thread_cpu_seconds() - start);
    }
    state.counters["pads"] = static_cast<double>(pads.size());
    pull_pads(pads);
    platform::x11::close_display();
}
BENCHMARK(BM_FrameInputWithPads)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The stand-in must be in place before the program starts: start again with it.
    if (std::getenv("FAKE_EVDEV_DIR") == nullptr) {
        char dir[] = "/tmp/brakmoor-bench-pads-XXXXXX";
        if (::mkdtemp(dir) == nullptr) return 1;
        ::setenv("FAKE_EVDEV_DIR", dir, 1);
        ::setenv("LD_PRELOAD", FAKE_EVDEV_PATH, 1);
        ::setenv("BRAKMOOR_BENCH_PADS_OWNS_DIR", "1", 1);
        ::execv("/proc/self/exe", argv);
        std::perror("bench_x11_pads: cannot start again with the stand-in");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("BRAKMOOR_BENCH_PADS_OWNS_DIR") != nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(std::getenv("FAKE_EVDEV_DIR"), ignored);
    }
    return 0;
}
