// Replays: how many bytes a minute of play costs on each shipped map (the recorded matches
// under tests/replays), and how long the largest replay takes to load and start: read,
// decoded, checked by playing it through once, and its first frame's match made. Beside
// the largest recorded match, an hour of two players pressing random keys with a late frame
// now and then, as long as a sitting is likely to be.
//
// Target: a minute of play well under 10 KB. Printed, never failed on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "platform/storage.h"
#include "replay/replay.h"
#include "hour_match.h"
#include "support/map_files.h"
#include "support/scratch_dir.h"

namespace {

const std::string kReplaysDir = BRAKMOOR_SOURCE_DIR "/tests/replays";
const std::string kMapsDir = BRAKMOOR_SOURCE_DIR "/maps";

std::vector<std::string> recorded_matches() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kReplaysDir)) {
        if (entry.path().extension() == ".brakmoor-replay") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

replay::Replay read(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    platform::read_file(path, replay::kMaxFileBytes, bytes);
    return replay::Decode(bytes).value_or(replay::Replay{});
}

// Bytes a minute, whole file and changes alone, of each recorded match.
void BM_BytesPerMinute(benchmark::State& state, const std::string& path) {
    const replay::Replay r = read(path);
    const double minutes = r.frames / 3600.0;
    for (auto _ : state) benchmark::DoNotOptimize(replay::Encode(r));
    state.counters["frames"] = r.frames;
    state.counters["file_bytes_per_min"] = static_cast<double>(replay::Encode(r).size()) / minutes;
    state.counters["change_bytes_per_min"] = static_cast<double>(r.changes.size()) / minutes;
    state.counters["map_bytes"] = static_cast<double>(r.about.map.size());
}

// What --replay does before the display opens (read, decode, play through to check) and
// then the match of its first frame made. The largest of the recorded matches, and the
// hour-long match.
void BM_LoadAndStart(benchmark::State& state, const std::string& path) {
    std::uint32_t frames = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<replay::Replay> replay = replay::Load(path);
        if (!replay) {
            state.SkipWithError("the replay does not load");
            return;
        }
        replay::Playback playback(*replay, nullptr);
        benchmark::DoNotOptimize(playback.match().green.get());
        frames = replay->frames;
        bytes = replay::Encode(*replay).size();
    }
    state.counters["frames"] = frames;
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["us_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    register_embedded_images();
    std::string largest;
    for (const std::string& path : recorded_matches()) {
        benchmark::RegisterBenchmark(("BM_BytesPerMinute/" + std::filesystem::path(path).stem().string()).c_str(),
                                     BM_BytesPerMinute, path)
            ->Iterations(1);
        if (largest.empty() || read(path).frames > read(largest).frames) largest = path;
    }
    const ScratchDir dir;
    const std::string hour_long = hour_match(dir, kMapsDir);
    benchmark::RegisterBenchmark("BM_LoadAndStart/largest_recorded", BM_LoadAndStart, largest)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadAndStart/hour_match", BM_LoadAndStart, hour_long)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_BytesPerMinute/hour_match", BM_BytesPerMinute, hour_long)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
