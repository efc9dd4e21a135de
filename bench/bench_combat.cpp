// Tank updates and match ticks on the shipped map with the most solid blocks and on a map
// of 100,000 cells. Target: one match
// tick (both tanks' updates) within 2 us.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/tank.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/keyboard.h"

namespace {

void StartPlatform() {
    static const bool started = [] {
        platform::headless::reset();
        register_embedded_images();
        platform::open_display(800, 600, 0, 60, 0);
        platform::headless::set_clock(1000);
        return true;
    }();
    (void)started;
}

// The shipped map with the most solid blocks.
std::string BusiestShippedMap() {
    std::string best;
    int most = -1;
    for (int n = 1; n <= 3; ++n) {
        // The maps of the source tree, found from this file's own place in it.
        const std::string path = (std::filesystem::path(__FILE__).parent_path().parent_path() / "maps" /
                                  ("map" + std::to_string(n) + ".txt")).string();
        TArena arena;
        arena.Load(path);
        const auto solid = std::count_if(arena.blocks.begin(), arena.blocks.end(),
                                         [](const TBlock& b) { return b.frame == TArena::kSolidFrame; });
        if (solid > most) {
            most = static_cast<int>(solid);
            best = path;
        }
    }
    return best;
}

// 100,000 cells: a border row of solid blocks every 24 rows and a third of the rest solid,
// except the band the tanks play in (the first 24 rows keep the game's own layout rules).
std::string HugeMap() {
    static const std::string path = [] {
        char name[] = "/tmp/brakmoor_bench_map_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        FILE* file = std::fopen(name, "wb");
        std::mt19937 rng(1);
        for (int k = 0; k < 100000; ++k) {
            const int row = k / 32, col = k % 32;
            char c = '2';
            if (row % 24 == 0 || col == 0 || col == 31) {
                c = '1';
            } else if (row >= 24 && rng() % 3 == 0) {
                c = '1';
            }
            std::fputc(c, file);
            if (col == 31) std::fputc('\n', file);
        }
        std::fclose(file);
        return std::string(name);
    }();
    return path;
}

struct Match {
    TArenaRef arena;
    TTankRef green;
    TTankRef red;
};

// Both tanks mid-play with a shot each in the air, the worst case for an update: the own
// bullet bounces, the enemy's is hit-tested, and each tank drives on (forward held).
Match MakeMatch(const std::string& map) {
    StartPlatform();
    Match m;
    m.arena = TArena::Create(map, "incbin::block.png");
    m.green = TTank::Create(100, 300, "incbin::green.png", "incbin::s_green.png", "incbin::g_bullet.png", 1);
    m.red = TTank::Create(700, 300, "incbin::red.png", "incbin::s_red.png", "incbin::r_bullet.png", 0);
    m.green->angle = 90;
    m.red->angle = 270;
    m.green->bullet = TBullet::Create(300, 200, 4, 4, "incbin::g_bullet.png");
    m.red->bullet = TBullet::Create(500, 400, -4, -4, "incbin::r_bullet.png");
    platform::headless::press_key(m.green->key_forward);
    platform::headless::press_key(m.red->key_forward);
    return m;
}

// Tanks that drive off are put back at the start, hits are forgiven and shots kept in the
// air, so every measured update is one of play with both bullets flying.
void KeepInPlay(Match& m) {
    for (TTank* t : {m.green.get(), m.red.get()}) {
        t->exploding = 0;
        t->lives = TTank::kStartLives;
        if (t->bullet) t->bullet->expired = 0;
        if (t->x < 50 || t->x > 750) {
            t->x = t->prev_x = t->is_left ? 100 : 700;
            t->y = t->prev_y = 300;
            t->angle = t->is_left ? 90.0f : 270.0f;
        }
    }
}

void BM_TankUpdate(benchmark::State& state) {
    Match m = MakeMatch(BusiestShippedMap());
    for (auto _ : state) {
        m.green->Update(*m.arena, *m.red);
        KeepInPlay(m);
    }
}
BENCHMARK(BM_TankUpdate);

void Tick(benchmark::State& state, const std::string& map) {
    Match m = MakeMatch(map);
    for (auto _ : state) {
        if (!m.green->exploding) m.green->Update(*m.arena, *m.red);
        if (!m.red->exploding) m.red->Update(*m.arena, *m.green);
        KeepInPlay(m);
    }
}

void BM_MatchTick(benchmark::State& state) { Tick(state, BusiestShippedMap()); }
BENCHMARK(BM_MatchTick);

// The same tick on a map of 100,000 cells: the walk must not notice the far blocks.
void BM_MatchTickHugeMap(benchmark::State& state) { Tick(state, HugeMap()); }
BENCHMARK(BM_MatchTickHugeMap);

}  // namespace

BENCHMARK_MAIN();
