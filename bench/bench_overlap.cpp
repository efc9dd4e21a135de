// The overlap test's cost for the cases a match asks most: a tank against a block with the
// boxes apart, overlapping unturned, and overlapping at 45 degrees.
#include <benchmark/benchmark.h>

#include "assets/assets.h"
#include "platform/image.h"

namespace {

struct Images {
    platform::ImageRef tank;
    platform::ImageRef blocks;
    Images() {
        register_embedded_images();
        tank = platform::load_image("incbin::green.png", -1);
        platform::center_image_handle(tank);
        blocks = platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
    }
};

const Images& images() {
    static const Images loaded;
    return loaded;
}

// The tank stands at (100, 100); the block's top-left corner at (block_x, block_y).
void run(benchmark::State& state, float turn, int block_x, int block_y, int expected) {
    const Images& im = images();
    int tank_x = 100;
    int found = platform::images_overlap_transformed(im.tank, tank_x, 100, 0, turn, 1, 1, im.blocks,
                                                     block_x, block_y, 0, 0, 1, 1);
    if (found != expected) state.SkipWithError("the case does not give the answer it measures");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tank_x);
        found = platform::images_overlap_transformed(im.tank, tank_x, 100, 0, turn, 1, 1, im.blocks,
                                                     block_x, block_y, 0, 0, 1, 1);
        benchmark::DoNotOptimize(found);
    }
}

void BM_TankBlock_BoxesApart(benchmark::State& state) { run(state, 0.0f, 300, 300, 0); }
void BM_TankBlock_BoxesApart45(benchmark::State& state) { run(state, 45.0f, 300, 300, 0); }
// The block's top rows lie in the tank's bottom notch: the whole shared box is searched and
// nothing is found, the slowest unturned answer.
void BM_TankBlock_Unturned(benchmark::State& state) { run(state, 0.0f, 88, 120, 0); }
void BM_TankBlock_UnturnedHit(benchmark::State& state) { run(state, 0.0f, 110, 110, 1); }
void BM_TankBlock_Turned45(benchmark::State& state) { run(state, 45.0f, 110, 110, 1); }
void BM_TankBlock_Turned45Clear(benchmark::State& state) { run(state, 45.0f, 126, 126, 0); }

BENCHMARK(BM_TankBlock_BoxesApart);
BENCHMARK(BM_TankBlock_BoxesApart45);
BENCHMARK(BM_TankBlock_Unturned);
BENCHMARK(BM_TankBlock_UnturnedHit);
BENCHMARK(BM_TankBlock_Turned45);
BENCHMARK(BM_TankBlock_Turned45Clear);

}  // namespace

BENCHMARK_MAIN();
