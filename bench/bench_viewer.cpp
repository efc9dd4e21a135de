// Watching a replay: how long going ten seconds back and going to the start take, from the
// snapshots kept while the replay is checked, in the largest recorded match and in an
// hour-long one; how much memory those snapshots take; and what keeping them adds to the
// check before the display opens.
//
// Targets: a seek well under a second (a frame's 16 ms is the aim); the snapshots of an
// hour a few megabytes at most. Printed, never failed on.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "recorded_match.h"
#include "platform/storage.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"
#include "support/scratch_dir.h"

namespace {

const std::string kReplaysDir = BRAKMOOR_SOURCE_DIR "/tests/replays";
const std::string kMapsDir = BRAKMOOR_SOURCE_DIR "/maps";

replay::Replay read(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    platform::read_file(path, replay::kMaxFileBytes, bytes);
    return replay::Decode(bytes).value_or(replay::Replay{});
}

std::string largest_recorded() {
    std::string largest;
    for (const auto& entry : std::filesystem::directory_iterator(kReplaysDir)) {
        if (entry.path().extension() != ".brakmoor-replay") continue;
        if (largest.empty() || read(entry.path().string()).frames > read(largest).frames) largest = entry.path().string();
    }
    return largest;
}

// A seek from a random frame of the replay: `to(from)` says where to. The playback is put at
// the starting frame outside the timing, as a viewer finds it there.
template <class To>
void Seeks(benchmark::State& state, const std::string& path, To to) {
    const replay::Replay r = read(path);
    replay::Snapshots snapshots;
    if (!replay::Verify(r, nullptr, &snapshots)) {
        state.SkipWithError("the replay does not check");
        return;
    }
    replay::Playback playback(r, nullptr);
    std::mt19937 random(11);
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint32_t from = 600 + static_cast<std::uint32_t>(random() % (r.frames - 600));
        replay::Seek(playback, snapshots, from);
        state.ResumeTiming();
        replay::Seek(playback, snapshots, to(from));
        benchmark::DoNotOptimize(playback.match().green.get());
    }
    state.counters["frames"] = r.frames;
    state.counters["spacing"] = snapshots.spacing();
}

void BM_SeekTenSecondsBack(benchmark::State& state, const std::string& path) {
    Seeks(state, path, [](std::uint32_t from) { return from - 600; });
}

void BM_SeekToTheStart(benchmark::State& state, const std::string& path) {
    Seeks(state, path, [](std::uint32_t) { return 0u; });
}

// The heap the snapshots hold once the check has kept them, and the check with and without
// keeping them.
void BM_CheckKeepingSnapshots(benchmark::State& state, const std::string& path, bool keep) {
    const replay::Replay r = read(path);
    std::size_t held = 0, count = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        std::optional<replay::Snapshots> snapshots;
        if (keep) snapshots.emplace();
        const bool checked = replay::Verify(r, nullptr, keep ? &*snapshots : nullptr);
        if (!checked) {
            state.SkipWithError("the replay does not check");
            return;
        }
        held = mallinfo2().uordblks - before;
        count = keep ? snapshots->size() : 0;
    }
    state.counters["frames"] = r.frames;
    if (keep) {
        state.counters["snapshots"] = static_cast<double>(count);
        state.counters["snapshot_kib"] = static_cast<double>(held) / 1024.0;
        state.counters["bytes_each"] = static_cast<double>(held) / static_cast<double>(count);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_embedded_images();
    const ScratchDir dir;
    const std::string hour_long = hour_match(dir, kMapsDir);
    const std::string largest = largest_recorded();
    for (const auto& [name, path] : {std::pair{std::string("largest_recorded"), largest}, std::pair{std::string("hour_match"), hour_long}}) {
        // Random starting frames: a few hundred seeks give the spread of a player's.
        benchmark::RegisterBenchmark(("BM_SeekTenSecondsBack/" + name).c_str(), BM_SeekTenSecondsBack, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(300);
        benchmark::RegisterBenchmark(("BM_SeekToTheStart/" + name).c_str(), BM_SeekToTheStart, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(300);
        benchmark::RegisterBenchmark(("BM_Check/" + name).c_str(), BM_CheckKeepingSnapshots, path, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_CheckKeepingSnapshots/" + name).c_str(), BM_CheckKeepingSnapshots, path,
                                     true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
