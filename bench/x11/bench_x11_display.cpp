// The real backend under a private Xvfb: how evenly the millisecond schedule paces frames
// in a window, how much of a core a full arena and two tanks cost at 60 frames a second
// under software OpenGL, without and with sound, and what showing that picture larger adds
// (a window at 2x, full screen on a 1920x1080 screen). The sound goes through OpenAL Soft's
// wave driver into /dev/null: the same mixing as on a sound card, in real time, its
// thread's time counted with the process's.
//
// Targets: mean interval 16.667 ms +- 0.02 and the 99th percentile of |interval - 16.667|
// at most 1.0 ms; at most 35% of one core for the arena frame; a 2x window at most 1.5
// times the CPU of the 1x one. This prints the numbers and never fails on them.
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/match.h"
#include "computer/computer.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/image.h"
#include "platform/sound.h"
#include "platform/x11/x11_control.h"
#include "platform/x11/x11_internal.h"
#include "process_cpu.h"
#include "xvfb_session.h"

namespace {

constexpr int kFrames = 600;
constexpr double kIdealMs = 1000.0 / 60.0;

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct GameImages {
    platform::ImageRef blocks, green, red, green_icon, red_icon, green_bullet, red_bullet;
};

platform::ImageRef centred(const char* path) {
    platform::ImageRef image = platform::load_image(path, -1);
    platform::center_image_handle(image);
    return image;
}

const GameImages& images() {
    static const GameImages i = [] {
        GameImages g;
        g.blocks = platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
        g.green = centred("incbin::green.png");
        g.red = centred("incbin::red.png");
        g.green_icon = platform::load_image("incbin::s_green.png", -1);
        g.red_icon = platform::load_image("incbin::s_red.png", -1);
        g.green_bullet = centred("incbin::g_bullet.png");
        g.red_bullet = centred("incbin::r_bullet.png");
        return g;
    }();
    return i;
}

// One match frame as the game draws it: all 32x24 cells of the arena with the four block
// cells mixed, then each tank's bullet, the tank at its heading and its five life icons.
void draw_match_frame(int frame) {
    const GameImages& g = images();
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 32; ++col) {
            platform::draw_image(g.blocks, static_cast<float>(col * 25),
                                 static_cast<float>(row * 25), (row * 7 + col * 3) % 4);
        }
    }
    const float drift = static_cast<float>(frame % 200);
    platform::draw_image(g.green_bullet, 200 + 2 * drift, 250, 0);
    platform::set_draw_rotation(45);
    platform::draw_image(g.green, 100 + drift, 300, 0);
    platform::set_draw_rotation(0);
    platform::draw_image(g.red_bullet, 600 - 2 * drift, 350, 0);
    platform::set_draw_rotation(270);
    platform::draw_image(g.red, 700 - drift, 300, 0);
    platform::set_draw_rotation(0);
    for (int life = 1; life <= 5; ++life) {
        platform::draw_image(g.green_icon, static_cast<float>(18 * life + 25), 4, 0);
        platform::draw_image(g.red_icon, static_cast<float>(757 - 18 * life), 4, 0);
    }
}

struct GameSounds {
    platform::SoundRef shot, bounce, explosion, game_over;
};

const GameSounds& sounds() {
    static const GameSounds s{platform::load_sound("incbin::shot1.wav"), platform::load_sound("incbin::bounce1.wav"),
                              platform::load_sound("incbin::explosion1.wav"),
                              platform::load_sound("incbin::game_over.wav")};
    return s;
}

// Busier than any match: a shot every second, three pings a second, an explosion every
// two seconds and the game-over sting every five, spread across the screen.
void play_busy_match_sounds(int frame) {
    const GameSounds& s = sounds();
    const int x = (frame * 37) % 800;
    if (frame % 60 == 0) platform::play_sound(s.shot, x);
    if (frame % 20 == 10) platform::play_sound(s.bounce, x);
    if (frame % 120 == 30) platform::play_sound(s.explosion, x);
    if (frame % 300 == 150) platform::play_sound(s.game_over, 400);
}

// The mean frame interval and how far the intervals stray from 1/60 s.
void count_intervals(benchmark::State& state, const std::vector<double>& intervals) {
    double sum = 0;
    std::vector<double> deviation;
    for (double ms : intervals) {
        sum += ms;
        deviation.push_back(std::fabs(ms - kIdealMs));
    }
    std::sort(deviation.begin(), deviation.end());
    state.counters["mean_ms"] = sum / static_cast<double>(intervals.size());
    // On a busy machine the late wake-ups show in the tail; the median shows the schedule.
    state.counters["median_dev_ms"] = deviation[deviation.size() / 2];
    state.counters["p99_dev_ms"] = deviation[deviation.size() * 99 / 100];
    state.counters["max_dev_ms"] = deviation.back();
}

// Arg 0: empty frames, the pacing alone; arg 1: match frames; arg 2: match frames with sound.
void BM_WindowFrameIntervals(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    const bool sound = state.range(0) == 2;
    std::vector<double> intervals;
    for (auto _ : state) {
        intervals.clear();
        platform::present_frame(-1);
        double last = seconds(CLOCK_MONOTONIC);
        for (int frame = 0; frame < kFrames; ++frame) {
            if (draw) draw_match_frame(frame);
            if (sound) play_busy_match_sounds(frame);
            platform::present_frame(-1);
            platform::clear_frame();
            const double now = seconds(CLOCK_MONOTONIC);
            intervals.push_back((now - last) * 1000.0);
            last = now;
        }
    }
    count_intervals(state, intervals);
    state.SetLabel("targets: mean 16.667+-0.02, p99_dev <= 1.0");
}
BENCHMARK(BM_WindowFrameIntervals)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Arg 0: silent; arg 1: with sound, the device's mixing thread included.
void BM_ArenaAndTanksCpuAt60(benchmark::State& state) {
    const bool sound = state.range(0) != 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        platform::present_frame(-1);
        const double cpu_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall_start = seconds(CLOCK_MONOTONIC);
        for (int frame = 0; frame < kFrames; ++frame) {
            draw_match_frame(frame);
            if (sound) play_busy_match_sounds(frame);
            platform::present_frame(-1);
            platform::clear_frame();
        }
        cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
        wall = seconds(CLOCK_MONOTONIC) - wall_start;
    }
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / kFrames;
    state.counters["fps"] = kFrames / wall;
    state.counters["textures"] = platform::x11::live_textures();
    state.SetLabel(sound ? "target: within 2% of a core of silent" : "target: cpu <= 35% of one core");
}
BENCHMARK(BM_ArenaAndTanksCpuAt60)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The match frame at 60 frames a second with the picture shown at another size, each on
// an Xvfb of its own. First arg: 0 a window at 1x, 1 the window resized to 1600x1200 (2x),
// 2 full screen on a 1920x1080 screen without an 800x600 mode (1x centred: 2x does not
// fit its height). Second arg: 1 match frames, 0 empty ones, which leaves what presenting
// the picture at that size costs. game_cpu_pct is this process; server_cpu_pct the X
// server, which puts every frame on its screen.
void BM_MatchCpuByPictureSize(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool draw = state.range(1) != 0;
    const bool full_screen = kind == 2;
    double game_cpu = 0, server_cpu = 0, wall = 0;
    int width = 0, height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto xvfb = full_screen ? std::make_unique<XvfbSession>(1920, 1080)
                                : std::make_unique<XvfbSession>(1920, 1440);
        if (!xvfb->ok()) {
            state.SkipWithError(xvfb->error().c_str());
            return;
        }
        platform::open_display(800, 600, full_screen ? 16 : 0, 60, 0);
        if (kind == 1) glfwSetWindowSize(platform::x11::display_window(), 1600, 1200);
        // A few frames let the resize arrive and the textures be made.
        for (int frame = 0; frame < 30; ++frame) {
            draw_match_frame(frame);
            platform::present_frame(-1);
            platform::clear_frame();
        }
        glfwGetFramebufferSize(platform::x11::display_window(), &width, &height);
        state.ResumeTiming();
        const double cpu_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double server_start = process_cpu_seconds(xvfb->pid());
        const double wall_start = seconds(CLOCK_MONOTONIC);
        for (int frame = 0; frame < kFrames; ++frame) {
            if (draw) draw_match_frame(frame);
            platform::present_frame(-1);
            platform::clear_frame();
        }
        game_cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
        server_cpu = process_cpu_seconds(xvfb->pid()) - server_start;
        wall = seconds(CLOCK_MONOTONIC) - wall_start;
        state.PauseTiming();
        // The display goes before its X server does.
        platform::x11::close_display();
        state.ResumeTiming();
    }
    state.counters["game_cpu_pct"] = 100.0 * game_cpu / wall;
    state.counters["game_ms_per_frame"] = 1000.0 * game_cpu / kFrames;
    state.counters["server_cpu_pct"] = 100.0 * server_cpu / wall;
    state.counters["fps"] = kFrames / wall;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) +
                   (full_screen ? " full screen" : " window") +
                   (draw ? ", match frames; target: 2x <= 1.5 x 1x" : ", empty frames"));
}
BENCHMARK(BM_MatchCpuByPictureSize)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A real match on the third arena, green idle: arg 0 with red idle too (two players who
// press nothing), arg 1 with the computer playing red. The computer's thinking must not
// show in the frame intervals or the CPU figures.
void BM_MatchWithComputer(benchmark::State& state) {
    // The source tree's map: __FILE__ may be a path relative to a build directory.
    const std::string map = std::string(BRAKMOOR_MAPS_DIR) + "/map3.txt";
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(bang);
    std::vector<double> intervals;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const TArenaRef arena = TArena::Create(map, "incbin::block.png");
        TMatch match = TMatch::Create(arena, bang);
        std::optional<computer::Player> player;
        std::uint64_t seed = 1;
        if (state.range(0) != 0) player.emplace(computer::Level::hard, match, seed);
        intervals.clear();
        platform::present_frame(-1);
        const double cpu_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall_start = seconds(CLOCK_MONOTONIC);
        double last = wall_start;
        for (int frame = 0; frame < 2 * kFrames; ++frame) {
            // Green's player presses nothing; the frame is the match loop's own.
            FrameInput input;
            input.clock = platform::millisecond_clock();
            if (player) input.red = player->Play(match);
            if (match.PlayFrame(input)) {  // a new match, as after P
                match = TMatch::Create(arena, bang);
                player.reset();
                if (state.range(0) != 0) player.emplace(computer::Level::hard, match, ++seed);
                platform::present_frame(-1);
                platform::clear_frame();
            }
            const double now = seconds(CLOCK_MONOTONIC);
            intervals.push_back((now - last) * 1000.0);
            last = now;
        }
        cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
        wall = seconds(CLOCK_MONOTONIC) - wall_start;
    }
    count_intervals(state, intervals);
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / static_cast<double>(intervals.size());
    state.SetLabel(state.range(0) != 0 ? "computer plays red" : "two idle players");
}
BENCHMARK(BM_MatchWithComputer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The sound's own cost, paced at 60 frames a second by the clock with nothing drawn: the
// game thread's requests and the device's mixing thread, open for the whole run as in the
// game. Arg 0: no sound asked for (the device mixes silence); arg 1: the busy match's sounds.
void BM_SoundCpuAt60(benchmark::State& state) {
    const bool sound = state.range(0) != 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall_start = seconds(CLOCK_MONOTONIC);
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int frame = 0; frame < kFrames; ++frame) {
            if (sound) play_busy_match_sounds(frame);
            next.tv_nsec += 16666667;
            if (next.tv_nsec >= 1000000000) next.tv_nsec -= 1000000000, ++next.tv_sec;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
        wall = seconds(CLOCK_MONOTONIC) - wall_start;
    }
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.SetLabel("target: <= 2% of one core");
}
BENCHMARK(BM_SoundCpuAt60)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    XvfbSession xvfb;
    if (!xvfb.ok()) {
        std::fprintf(stderr, "bench_x11_display: %s\n", xvfb.error().c_str());
        return 1;
    }
    register_embedded_images();
    register_embedded_sounds();
    // The sound device opens with the first clip, into /dev/null unless one is chosen. Its
    // mixing thread runs from then on, as in the game, silent arguments included.
    const std::string conf = "/tmp/bench_x11_display_alsoft." + std::to_string(getpid()) + ".conf";
    std::ofstream(conf) << "drivers = wave\n[wave]\nfile = /dev/null\n";
    setenv("ALSOFT_CONF", conf.c_str(), 0);
    platform::open_display(800, 600, 0, 60, 0);
    (void)sounds();
    std::remove(conf.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The display goes before its X server does.
    platform::x11::close_display();
    return 0;
}
