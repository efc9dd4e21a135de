// The computer player's thinking: one Play a frame, in matches on the shipped map with the
// most solid blocks against a green tank pressing random keys. Target: at most 1 ms a
// frame, the worst frame included ("worst_us").
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/tank.h"
#include "computer/computer.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "support/map_files.h"

namespace {

std::string ShippedMap(int n) {
    return mapfiles::path((std::filesystem::path(__FILE__).parent_path().parent_path() / "maps").string(), n);
}

// The shipped map with the most solid blocks.
std::string BusiestShippedMap() {
    std::string best;
    std::size_t most = 0;
    for (int n = 1; n <= 3; ++n) {
        TArena arena;
        arena.Load(ShippedMap(n));
        const auto solid = static_cast<std::size_t>(std::count_if(
            arena.blocks.begin(), arena.blocks.end(),
            [](const TBlock& b) { return b.frame == TArena::kSolidFrame; }));
        if (solid > most) {
            most = solid;
            best = ShippedMap(n);
        }
    }
    return best;
}

double ThreadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Each iteration is one frame of a match; a match that ends starts the next one.
void BM_ComputerThink(benchmark::State& state) {
    platform::headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    const auto level = static_cast<computer::Level>(state.range(0));
    const std::string map = BusiestShippedMap();
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(bang);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> d(0, 999);

    TArenaRef arena;
    TTankRef green, red;
    std::optional<computer::Player> player;
    auto new_match = [&] {
        player.reset();
        arena = TArena::Create(map, "incbin::block.png");
        green = TTank::Create(100, 300, "incbin::green.png", "incbin::s_green.png", "incbin::g_bullet.png", 1);
        red = TTank::Create(700, 300, "incbin::red.png", "incbin::s_red.png", "incbin::r_bullet.png", 0);
        player.emplace(level, *arena, *red);
    };
    new_match();
    double worst = 0.0;
    long frames = 0;
    for (auto _ : state) {
        // Green's hands: forward held most of the time, turns and shots now and then.
        if (d(rng) < 20) {
            if (d(rng) < 700) {
                platform::headless::press_key(green->key_forward);
            } else {
                platform::headless::release_key(green->key_forward);
            }
        }
        if (d(rng) < 40) platform::headless::tap_key(green->key_left);
        if (d(rng) < 40) platform::headless::tap_key(green->key_right);
        if (d(rng) < 60) platform::headless::tap_key(green->key_fire);

        const double start = ThreadMicroseconds();
        player->Play(*arena, *red, *green);
        const double spent = ThreadMicroseconds() - start;
        state.SetIterationTime(spent / 1e6);
        worst = std::max(worst, spent);
        ++frames;

        if (!green->exploding) green->Update(*arena, *red);
        if (!red->exploding) red->Update(*arena, *green);
        if (green->lives == 0 || red->lives == 0) {
            platform::flush_keyboard();
            new_match();
            continue;
        }
        green->Draw(bang);
        red->Draw(bang);
        platform::present_frame(-1);
        platform::clear_frame();
    }
    state.counters["worst_us"] = worst;
    state.SetLabel(map.substr(map.size() - 8));
}
BENCHMARK(BM_ComputerThink)
    ->ArgName("level")
    ->Arg(static_cast<int>(computer::Level::easy))
    ->Arg(static_cast<int>(computer::Level::hard))
    ->UseManualTime()
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);

// Making a player at the start of a match: the map of nodes and the ways between them.
void BM_ComputerStart(benchmark::State& state) {
    platform::headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    const TArenaRef arena = TArena::Create(BusiestShippedMap(), "incbin::block.png");
    const TTankRef red = TTank::Create(700, 300, "incbin::red.png", "incbin::s_red.png", "incbin::r_bullet.png", 0);
    for (auto _ : state) {
        computer::Player player(computer::Level::hard, *arena, *red);
        benchmark::DoNotOptimize(&player);
    }
}
BENCHMARK(BM_ComputerStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
