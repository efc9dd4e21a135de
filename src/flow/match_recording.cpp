// Every match recorded as it is played, and kept when it ends.
#include "flow/match_recording.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/storage.h"

namespace {

// The match being recorded right now, kept by keep_match_in_progress when the program
// leaves through exit() in its middle.
MatchRecording* g_in_progress = nullptr;

void keep_match_in_progress() {
    if (g_in_progress != nullptr) g_in_progress->Keep(false);
}

std::uint8_t level_number(computer::Level level) {
    switch (level) {
    case computer::Level::easy: return 0;
    case computer::Level::normal: return 1;
    case computer::Level::hard: return 2;
    }
    return 1;
}

bool same_cells(const TArena& a, const TArena& b) {
    if (a.blocks.size() != b.blocks.size()) return false;
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        if (a.blocks[i].frame != b.blocks[i].frame) return false;
    }
    return true;
}

// A map's bytes that lay out `arena`'s cells: '0' for ground the block image does not
// draw, '1' to '9' for the others.
std::string cells_of(const TArena& arena) {
    std::string cells;
    for (const TBlock& block : arena.blocks) cells += static_cast<char>('1' + block.frame);
    return cells;
}

// The bytes of the map the match is played on. The file is read again here; should it have
// changed since the arena read it, the replay holds the arena's own cells, so it always
// holds the match that was played.
std::string map_of(const std::string& map_file_name, const TArena& arena) {
    std::vector<std::uint8_t> bytes;
    std::string map;
    if (platform::read_file(map_file_name, replay::kMaxMapBytes, bytes)) map.assign(bytes.begin(), bytes.end());
    TArena laid;
    laid.Lay(map);
    return same_cells(laid, arena) ? map : cells_of(arena);
}

replay::About about_match(const GameOptions& options, const std::string& map_file_name, const TArena& arena,
                          std::uint64_t seed) {
    replay::About about;
    about.game_version = BRAKMOOR_VERSION;
    about.map = map_of(map_file_name, arena);
    about.computer = options.computer.has_value();
    about.computer_level = options.computer ? level_number(*options.computer) : 0;
    about.seed = seed;
    return about;
}

}  // namespace

MatchRecording::MatchRecording(const GameOptions& options, const std::string& map_file_name, const TArena& arena,
                               std::uint64_t seed)
    : MatchRecording(about_match(options, map_file_name, arena, seed), options.record_file.value_or("")) {}

MatchRecording::MatchRecording(replay::About about, std::string record_file)
    : recorder_(std::move(about)), record_file_(std::move(record_file)) {
    static const bool watching_exit = std::atexit(keep_match_in_progress) == 0;
    (void)watching_exit;
    g_in_progress = this;
}

MatchRecording::~MatchRecording() {
    if (g_in_progress == this) g_in_progress = nullptr;
}

void MatchRecording::Keep(bool ended_by_lives) {
    if (kept_) return;
    kept_ = true;
    if (g_in_progress == this) g_in_progress = nullptr;
    if (recorder_.frames() == 0) return;

    std::string why;
    const std::optional<replay::Replay> replay =
        recorder_.Finish(ended_by_lives ? replay::End::by_lives : replay::End::abandoned, &why);
    if (!replay) {
        platform::warn("the replay of this match is not kept: " + why);
        return;
    }
    const std::vector<std::uint8_t> bytes = replay::Encode(*replay);
    const std::string directory = replay::AutomaticSaveDirectory(&why);
    if (directory.empty()) {
        platform::warn("the replay of this match is not kept: " + why);
    } else if (replay::SaveAutomatic(directory, bytes, name_time_.value_or(platform::local_time_now()), &why).empty()) {
        platform::warn("cannot keep the replay of this match in \"" + directory + "\": " + why);
    }
    if (!record_file_.empty() && !replay::SaveAs(record_file_, bytes, &why)) {
        platform::warn("cannot write the replay \"" + record_file_ + "\": " + why);
    }
}

