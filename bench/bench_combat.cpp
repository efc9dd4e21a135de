// Tank updates, match ticks and whole match frames on the shipped map with the most solid
// blocks, and on the same map with 100,000 solid cells below the display. Target: one match
// tick (both tanks' updates) within 2 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/match.h"
#include "controls/controls.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/keyboard.h"
#include "support/map_files.h"
#include "support/scratch_dir.h"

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
        const std::string path =
            mapfiles::path((std::filesystem::path(__FILE__).parent_path().parent_path() / "maps").string(), n);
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

// The busiest shipped map with 100,000 solid cells below the display: what the players see
// and play on is the same, the map is 130 times as long.
std::string HugeMap() {
    static const ScratchDir dir;
    static const std::string path = [] {
        std::ifstream shipped(BusiestShippedMap(), std::ios::binary);
        std::string cells(std::istreambuf_iterator<char>(shipped), {});
        for (int k = 0; k < 100000; ++k) cells += k % 32 == 31 ? "1\n" : "1";
        return dir.write("huge.txt", cells);
    }();
    return path;
}

// Both tanks mid-play with a shot each in the air, the worst case for an update: the own
// bullet bounces, the enemy's is hit-tested, and each tank drives on (forward held).
TMatch MakeMatch(const std::string& map) {
    StartPlatform();
    static const platform::ImageRef bang = [] {
        platform::ImageRef image = platform::load_image("incbin::bang.png", -1);
        platform::center_image_handle(image);
        return image;
    }();
    TMatch m = TMatch::Create(TArena::Create(map, "incbin::block.png"), bang);
    m.green->angle = 90;
    m.red->angle = 270;
    m.green->bullet = TBullet::Create(300, 200, 4, 4, "incbin::g_bullet.png");
    m.red->bullet = TBullet::Create(500, 400, -4, -4, "incbin::r_bullet.png");
    platform::headless::press_key(KeySet::Defaults().green.forward);
    platform::headless::press_key(KeySet::Defaults().red.forward);
    return m;
}

// Tanks that drive off are put back at the start, hits are forgiven and shots kept in the
// air, so every measured update is one of play with both bullets flying.
void KeepInPlay(TMatch& m) {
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
    TMatch m = MakeMatch(BusiestShippedMap());
    for (auto _ : state) {
        m.green->Update(*m.arena, *m.red, ReadKeySet(KeySet::Defaults().green) | ReadPad(0),
                        platform::millisecond_clock());
        KeepInPlay(m);
    }
}
BENCHMARK(BM_TankUpdate);

void Tick(benchmark::State& state, const std::string& map) {
    TMatch m = MakeMatch(map);
    for (auto _ : state) {
        m.Update(ReadLocalFrame(KeySet::Defaults(), m, platform::millisecond_clock()));
        KeepInPlay(m);
    }
}

void BM_MatchTick(benchmark::State& state) { Tick(state, BusiestShippedMap()); }
BENCHMARK(BM_MatchTick);

// The same tick on a map of 100,000 cells: the walk must not notice the far blocks.
void BM_MatchTickHugeMap(benchmark::State& state) { Tick(state, HugeMap()); }
BENCHMARK(BM_MatchTickHugeMap);

// Whole match frames on the software framebuffer: the updates, the arena, both tanks,
// present and clear. Arg 0: the busiest shipped map; arg 1: the map of 100,000 cells, whose
// rows below the display must cost nothing. Target: arg 1 within 1.1x of arg 0.
void BM_MatchFrame(benchmark::State& state) {
    TMatch m = MakeMatch(state.range(0) ? HugeMap() : BusiestShippedMap());
    state.SetLabel(state.range(0) ? "100,000 cells" : "busiest shipped map");
    for (auto _ : state) {
        m.PlayFrame(ReadLocalFrame(KeySet::Defaults(), m, platform::millisecond_clock()));
        KeepInPlay(m);
    }
}
BENCHMARK(BM_MatchFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
