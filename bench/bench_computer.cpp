// The computer player's thinking: its Play of every frame, in thread time, over matches on
// each shipped map and the test maze (map 4) at each level against the reference greens
// that fight back (charger, sidestepper, key masher) and the one that parks close, in turn.
// Targets: mean at most 50 us a frame ("mean_us"), the worst frame at most 1 ms
// ("worst_us"), on every map; measured in a quiet run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "computer/computer_match.h"

namespace {

using namespace computertest;

constexpr int kFramesPerRun = 20000;

// Args: map (1 to 3, 4 the maze), level (0 easy, 1 normal, 2 hard).
void BM_ComputerThink(benchmark::State& state) {
    const int map = static_cast<int>(state.range(0));
    const auto level = static_cast<computer::Level>(state.range(1));
    StartPlatform();
    const char* const greens[] = {"charger", "sidestepper", "masher", "parker"};
    const std::string file = map <= 3 ? ShippedMap(map) : MazeMap();
    std::vector<double> spent;
    for (auto _ : state) {
        spent.clear();
        for (std::uint64_t seed = 1; static_cast<int>(spent.size()) < kFramesPerRun; ++seed) {
            const auto green = MakeGreen(greens[seed % 4], seed);
            PlayMatch(file, level, *green, seed, kFramesPerRun,
                      [&](double us) { spent.push_back(us); });
        }
    }
    double sum = 0;
    for (const double us : spent) sum += us;
    std::sort(spent.begin(), spent.end());
    state.counters["mean_us"] = sum / static_cast<double>(spent.size());
    state.counters["p99_us"] = spent[spent.size() * 99 / 100];
    state.counters["worst_us"] = spent.back();
    state.counters["frames"] = static_cast<double>(spent.size());
    state.SetLabel(map <= 3 ? "map" + std::to_string(map) : "maze");
}
BENCHMARK(BM_ComputerThink)
    ->ArgNames({"map", "level"})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Making a player at the start of a match: the nodes of the map and the ways between them.
void BM_ComputerStart(benchmark::State& state) {
    StartPlatform();
    const int map = static_cast<int>(state.range(0));
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    const TMatch match = TMatch::Create(TArena::Create(ShippedMap(map), "incbin::block.png"), bang);
    for (auto _ : state) {
        computer::Player player(computer::Level::hard, match, 1);
        benchmark::DoNotOptimize(&player);
    }
    state.SetLabel("map" + std::to_string(map));
}
BENCHMARK(BM_ComputerStart)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
