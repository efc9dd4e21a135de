// The arena's costs: reading a full-screen map, and one whole frame of the arena screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "arena/arena.h"
#include "assets/assets.h"
#include "flow/flow.h"
#include "platform/display.h"
#include "platform/gui.h"
#include "platform/headless_control.h"
#include "support/map_files.h"
#include "support/scratch_dir.h"

namespace {

namespace headless = platform::headless;

// A scratch directory holding one map of 24 lines of 32 cells that uses every frame.
class MapDir : public ScratchDir {
public:
    MapDir() {
        std::string cells;
        for (int row = 0; row < 24; ++row) {
            for (int col = 0; col < 32; ++col) {
                const bool border = row == 0 || row == 23 || col == 0 || col == 31;
                cells += border ? '1' : static_cast<char>('1' + (row + col) % 4);
            }
            cells += '\n';
        }
        mapfiles::write(path(), 1, cells);
    }
    std::string map() const { return mapfiles::path(path(), 1); }
};

// Target: 100 us or less for a 768-cell map.
void BM_LoadFullScreenMap(benchmark::State& state) {
    const MapDir dir;
    TArena arena;
    for (auto _ : state) {
        arena.Load(dir.map());
        benchmark::DoNotOptimize(arena.blocks.data());
    }
    state.counters["cells"] = static_cast<double>(arena.blocks.size());
}
BENCHMARK(BM_LoadFullScreenMap)->Unit(benchmark::kMicrosecond);

// One frame of a match's picture on the software framebuffer: the 768 blocks of a full
// arena, as the match loop draws them every frame, then present and clear.
void BM_ArenaFrameHeadless(benchmark::State& state) {
    const MapDir dir;
    headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    const TArenaRef arena = TArena::Create(dir.map(), "incbin::block.png");
    for (auto _ : state) {
        arena->Draw();
        platform::present_frame(-1);
        platform::clear_frame();
    }
    headless::reset();
}
BENCHMARK(BM_ArenaFrameHeadless)->Unit(benchmark::kMicrosecond);

// A whole match frame through the main program on the full arena: Esc query, both tank
// updates, the arena, both tanks, present and clear.
void BM_MatchFrameWholeProgram(benchmark::State& state) {
    const MapDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    headless::reset();
    headless::script_dialog({{platform::kEventGadgetAction, "Windowed"}});
    bool done = false;
    headless::set_frame_hook([&](int frame) {
        if (frame == 0) headless::tap_key(49);  // arena 1; frame 1 still shows the choice
        if (frame < 2 || done) return;
        if (!state.KeepRunning()) {
            done = true;
            headless::tap_key(27);
        }
    });
    headless::run_program(main_program);
    headless::reset();
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_MatchFrameWholeProgram)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
