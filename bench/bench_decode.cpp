// Decoding the game's eight images from their embedded bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/assets.h"
#include "platform/files.h"
#include "platform/image.h"

namespace {

// The eight images both benchmarks walk, each opened under the "incbin::" prefix once
// register_embedded_images has run.
const char* const kImages[] = {"block.png", "green.png",  "red.png",      "s_red.png",
                               "s_green.png", "bang.png", "r_bullet.png", "g_bullet.png"};

// Reads every embedded file once before timing starts, so the loop measures decode_png alone.
void BM_DecodeAllEightImages(benchmark::State& state) {
    register_embedded_images();
    std::vector<std::vector<std::uint8_t>> files;
    for (const char* name : kImages) {
        platform::StreamRef stream = platform::open_file_stream(std::string("incbin::") + name, true, false);
        // One read of up to 65,536 bytes, then trimmed to the count read; a stream that did not
        // open leaves an empty buffer.
        std::vector<std::uint8_t> bytes(1 << 16);
        bytes.resize(stream ? stream->read(bytes.data(), bytes.size()) : 0);
        files.push_back(std::move(bytes));
    }
    for (auto _ : state) {
        for (const auto& file : files) {
            platform::ImageRef image = platform::decode_png(file.data(), file.size());
            // An image that fails to decode reports the run as an error.
            if (!image) state.SkipWithError("an embedded image does not decode");
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_DecodeAllEightImages)->Unit(benchmark::kMicrosecond);

// The same through load_image, as the game asks: path lookup, stream, decode.
void BM_LoadAllEightImages(benchmark::State& state) {
    register_embedded_images();
    // Unlike the decode benchmark, each pass here also pays for the lookup and the read.
    for (auto _ : state) {
        for (const char* name : kImages) {
            platform::ImageRef image = platform::load_image(std::string("incbin::") + name, -1);
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_LoadAllEightImages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
