// What starting a sound costs the game thread in the real backend, through OpenAL Soft's
// null driver (it mixes on its own thread in real time, as a sound card's driver does):
// each of the game's sounds started once a frame, and the frame at point-blank range where
// a tank fires and is hit at once, with bounces in flight (two shots, an explosion, two
// pings). Frames are 16.7 ms apart, so the mixer runs between them as in a match. Besides
// the mean, "worst_us" is the slowest frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "flow/match_sounds.h"
#include "platform/sound.h"

namespace {

using Clock = std::chrono::steady_clock;

const GameSounds& sounds() {
    static const GameSounds s = [] {
        char conf[] = "/tmp/brakmoor-bench-sound-XXXXXX";
        const int fd = mkstemp(conf);
        if (fd >= 0) {
            const std::string text = "[general]\nfrequency = 48000\nchannels = stereo\ndrivers = null\n";
            if (write(fd, text.data(), text.size()) < 0) std::perror(conf);
            close(fd);
            setenv("ALSOFT_CONF", conf, 1);
        }
        register_embedded_sounds();
        GameSounds loaded = GameSounds::Load();
        if (fd >= 0) unlink(conf);
        return loaded;
    }();
    return s;
}

struct Play {
    const platform::SoundRef* clip;
    int x;
};

// Plays `plays` once a frame; the time counted is only that of the plays.
void run_frames(benchmark::State& state, const std::vector<Play>& plays) {
    double worst = 0.0;
    Clock::time_point next = Clock::now();
    for (auto _ : state) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        const Clock::time_point start = Clock::now();
        for (const Play& p : plays) platform::play_sound(*p.clip, p.x);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_us"] = worst * 1e6;
}

void BM_StartShot(benchmark::State& state) { run_frames(state, {{&sounds().shot, 100}}); }
void BM_StartBounce(benchmark::State& state) { run_frames(state, {{&sounds().bounce, 400}}); }
void BM_StartExplosion(benchmark::State& state) { run_frames(state, {{&sounds().explosion, 700}}); }
void BM_StartGameOver(benchmark::State& state) { run_frames(state, {{&sounds().game_over, 400}}); }
void BM_PointBlankFrame(benchmark::State& state) {
    run_frames(state, {{&sounds().shot, 380},
                       {&sounds().shot, 420},
                       {&sounds().explosion, 420},
                       {&sounds().bounce, 100},
                       {&sounds().bounce, 700}});
}

BENCHMARK(BM_StartShot)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartBounce)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartExplosion)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartGameOver)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointBlankFrame)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
