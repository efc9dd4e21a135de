// What starting a sound costs the game thread in the real backend, through OpenAL Soft's
// null driver (it mixes on its own thread in real time, as a sound card's driver does):
// each of the game's sounds started once a frame, and the frame at point-blank range where
// a tank fires and is hit at once, with bounces in flight (two shots, an explosion, two
// pings, both engines). Frames are 16.7 ms apart, so the mixer runs between them as in a match. Besides
// the mean, "worst_us" is the slowest frame. The game thread only hands each request to the
// sound thread, which looks for them often while sounds are asked for and less often after
// a quiet spell; the first shot after 11 s without sounds (as in a menu) is measured apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// Runs `frame` once a frame, or once every `gap`; the time counted is only that of its plays.
template <typename Frame>
void run_frames(benchmark::State& state, Frame frame,
                std::chrono::microseconds gap = std::chrono::microseconds(16667)) {
    sounds();  // loaded and made ready before the first frame, as before a match
    // One frame first, not counted: right after the benchmark library's own work between
    // benchmarks, the first frame is often slow whatever it does (measured: up to 1 ms for
    // the arithmetic below, against 8 us in every later frame).
    Clock::time_point next = Clock::now() + gap;
    std::this_thread::sleep_until(next);
    frame();
    double worst = 0.0;
    for (auto _ : state) {
        next += gap;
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

// The same frames with a few microseconds of arithmetic in place of the plays, while the
// sound thread and the mixer run as in the point-blank frames: what the machine's own
// interruptions (other threads and processes taking the CPU) add to any such stretch of
// the game thread, for reading the worst figures above.
void BM_ArithmeticInsteadOfSounds(benchmark::State& state) {
    run_frames(state, [] {
        platform::run_engine(0, sounds().engine, 380);  // keeps the sound thread as busy as in a match
        volatile std::uint32_t x = 1;
        for (int i = 0; i < 2000; ++i) x = x * 1664525u + 1013904223u;
    });
}

void BM_StartShotAfterQuietSpell(benchmark::State& state) {
    run_frames(state, [] { platform::play_sound(sounds().shot.Next(), 100); }, std::chrono::seconds(11));
}

BENCHMARK(BM_StartShot)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartBounce)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartExplosion)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartGameOver)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunEngines)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointBlankFrame)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArithmeticInsteadOfSounds)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartShotAfterQuietSpell)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
