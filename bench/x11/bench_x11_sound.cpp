// What starting a sound costs the game thread in the real backend, through OpenAL Soft's
// null driver (it mixes on its own thread in real time, as a sound card's driver does):
// each of the game's sounds started once a frame, and the frame at point-blank range where
// a tank fires and is hit at once, with bounces in flight (two shots, an explosion, two
// pings, both engines). Frames are 16.7 ms apart, so the mixer runs between them as in a match. Besides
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

// Runs `frame` once a frame; the time counted is only that of its plays.
template <typename Frame>
void run_frames(benchmark::State& state, Frame frame) {
    sounds();  // loaded and made ready before the first frame, as before a match
    double worst = 0.0;
    Clock::time_point next = Clock::now();
    for (auto _ : state) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        const Clock::time_point start = Clock::now();
        frame();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_us"] = worst * 1e6;
}

void BM_StartShot(benchmark::State& state) {
    run_frames(state, [] { platform::play_sound(sounds().shot.Next(), 100); });
}
void BM_StartBounce(benchmark::State& state) {
    run_frames(state, [] { platform::play_sound(sounds().bounce.Next(), 400); });
}
void BM_StartExplosion(benchmark::State& state) {
    run_frames(state, [] { platform::play_sound(sounds().explosion.Next(), 700); });
}
void BM_StartGameOver(benchmark::State& state) {
    run_frames(state, [] { platform::play_sound(sounds().game_over, 400); });
}
// Both engines kept running, as in every frame where both tanks drive.
void BM_RunEngines(benchmark::State& state) {
    run_frames(state, [] {
        platform::run_engine(0, sounds().engine, 100);
        platform::run_engine(1, sounds().engine, 700);
    });
}
void BM_PointBlankFrame(benchmark::State& state) {
    run_frames(state, [] {
        platform::play_sound(sounds().explosion.Next(), 420);
        platform::play_sound(sounds().shot.Next(), 380);
        platform::play_sound(sounds().shot.Next(), 420);
        platform::play_sound(sounds().bounce.Next(), 100);
        platform::play_sound(sounds().bounce.Next(), 700);
        platform::run_engine(0, sounds().engine, 380);
        platform::run_engine(1, sounds().engine, 420);
    });
}

BENCHMARK(BM_StartShot)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartBounce)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartExplosion)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartGameOver)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunEngines)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointBlankFrame)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
