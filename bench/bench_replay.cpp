// Replays: how many bytes a minute of play costs on each shipped map (the recorded matches
// under tests/replays), and how long the largest replay takes to load and start: read,
// decoded, checked by playing it through once, and its first frame's match made. Beside
// the largest recorded match, an hour of two players pressing random keys with a late frame
// now and then, as long as a sitting is likely to be; and the worst a stranger's file can
// ask of the check: the longest match a replay holds on the largest map it holds.
//
// Targets: a minute of play well under 10 KB; the worst file checked in at most 15 s.
// Printed, never failed on.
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
#include "recorded_match.h"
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
    const std::string map3 = mapfiles::bytes(mapfiles::path(kMapsDir, 3));
    const std::string hour_long = recorded_match(dir, "hour", map3, 60 * 60 * 60, Keys::random);
    // The worst a file may ask of the check: the longest match a replay holds on the
    // largest map it holds, filled up with rows of solid blocks below the display. Map 3
    // with nobody pressing, and with random keys; and the hostile keys on a map of solid
    // blocks but for the four cells around each tank's start.
    const std::string fill(replay::kMaxMapBytes - 768, '1');
    const std::string largest_map = map3.substr(0, 768) + fill;
    std::string pockets(768, '1');
    for (const int row : {11, 12}) {
        for (const int column : {3, 4, 27, 28}) pockets[row * 32 + column] = '0';  // (100, 300), (700, 300)
    }
    const std::string longest_idle = recorded_match(dir, "idle", largest_map, replay::kMaxFrames, Keys::none);
    const std::string longest_random = recorded_match(dir, "random", largest_map, replay::kMaxFrames, Keys::random);
    const std::string longest_hostile =
        recorded_match(dir, "hostile", pockets + fill, replay::kMaxFrames, Keys::hostile);
    benchmark::RegisterBenchmark("BM_LoadAndStart/largest_recorded", BM_LoadAndStart, largest)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadAndStart/hour_match", BM_LoadAndStart, hour_long)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_BytesPerMinute/hour_match", BM_BytesPerMinute, hour_long)->Iterations(1);
    // Target: each checked in at most 15 s.
    for (const auto& [name, path] : {std::pair{"idle", longest_idle}, std::pair{"random", longest_random},
                                     std::pair{"hostile", longest_hostile}}) {
        benchmark::RegisterBenchmark((std::string("BM_LoadAndStart/longest_largest_map_") + name).c_str(),
                                     BM_LoadAndStart, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
