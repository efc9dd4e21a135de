// The CPU of watching a replay at 1x against playing the match live, in one run: the real
// game under a private Xvfb (the tests' X harness), first played by two players whose keys
// come through XTest and recorded with --record, then that recording watched with
// --replay. The game process's CPU over the same stretch of the match is read from /proc.
// Both draw the same frames and play the same sounds; only where the inputs come from
// differs, so the two should be equal within noise. Printed, never failed on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "process_cpu.h"
#include "xserver.h"

namespace {

constexpr int kTimeoutMs = 60000;
constexpr int kSettleMs = 1000;    // from the match's start to the measured stretch
constexpr int kMeasureMs = 20000;  // the measured stretch

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts the game with `argument` through the dialog's "Windowed"; null, with the reason in
// `why`, when it fails.
std::unique_ptr<xtest::Process> start(xtest::XServer& x, const std::string& argument, const std::string& dir,
                                      std::string& why) {
    auto game = x.launch({BRAKMOOR_GAME_PATH, argument}, dir, {{"XDG_DATA_HOME", dir + "/data"}});
    if (!game) return nullptr;
    const auto dialog = x.wait_for_window_by_name("Brakmoor", kTimeoutMs);
    why = "no dialog; " + game->stderr_text();
    if (!dialog) return nullptr;
    why = "the dialog stayed";
    for (int attempt = 0; attempt < 20 && x.window_exists(*dialog); ++attempt) {
        // From elsewhere each time, and not at once: a dialog that has just come up, under a
        // pointer that does not move, was seen to let every click go by.
        x.move_pointer(0, 0);
        pause_ms(500);
        x.click_in(*dialog, 50, 52);
        xtest::wait_until([&] { return !x.window_exists(*dialog); }, 3000);
    }
    if (x.window_exists(*dialog)) return nullptr;
    why = "no display; " + game->stderr_text();
    const auto display = x.wait_for_window_of_pid(game->pid(), kTimeoutMs);
    if (!display) return nullptr;
    x.focus(*display);
    return game;
}

// Percent of one core the process used while `during` ran.
template <typename During>
double cpu_percent(int pid, During&& during) {
    const double cpu = process_cpu_seconds(pid);
    const double wall = seconds_now();
    during();
    return 100.0 * (process_cpu_seconds(pid) - cpu) / (seconds_now() - wall);
}

void BM_ReplayAgainstLivePlay(benchmark::State& state) {
    xtest::XServer x;
    if (!x.ok()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    const std::string dir = (std::filesystem::temp_directory_path() / ("brakmoor-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string recording = dir + "/live.brakmoor-replay";
    double live = 0, watched = 0;
    for (auto _ : state) {
        // Live: arena 3, both players driving, turning and firing at random.
        std::string why;
        auto game = start(x, "--record=" + recording, dir, why);
        if (!game) {
            state.SkipWithError(("the live game did not start: " + why).c_str());
            break;
        }
        x.tap_key("3");
        pause_ms(kSettleMs);
        std::mt19937 random(3);
        const char* taps[] = {"z", "x", "a", "period", "slash", "apostrophe"};
        bool held[2] = {false, false};
        const char* drive[2] = {"q", "bracketright"};
        live = cpu_percent(game->pid(), [&] {
            for (const double end = seconds_now() + kMeasureMs / 1000.0; seconds_now() < end;) {
                for (int p = 0; p < 2; ++p) {
                    if (random() % 20 == 0) {
                        held[p] = !held[p];
                        held[p] ? x.key_down(drive[p]) : x.key_up(drive[p]);
                    }
                }
                if (random() % 4 == 0) x.tap_key(taps[random() % 6]);
                pause_ms(50);
            }
        });
        for (const char* key : drive) x.key_up(key);
        // A little more match, so the watched stretch never runs past its end.
        pause_ms(3000);
        x.tap_key("Escape");
        game->wait_for_exit(kTimeoutMs);

        // The same match watched: it starts as the display opens.
        game = start(x, "--replay=" + recording, dir, why);
        if (!game) {
            state.SkipWithError(("the replay did not start: " + why).c_str());
            break;
        }
        pause_ms(kSettleMs);
        watched = cpu_percent(game->pid(), [] { pause_ms(kMeasureMs); });
        if (!game->running()) std::fprintf(stderr, "the replay ended early: %s\n", game->stderr_text().c_str());
        game->stop();
    }
    std::filesystem::remove_all(dir);
    state.counters["live_cpu_pct"] = live;
    state.counters["replay_cpu_pct"] = watched;
    state.SetLabel("the same 20 s of one match; expect equal within noise");
}
BENCHMARK(BM_ReplayAgainstLivePlay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
