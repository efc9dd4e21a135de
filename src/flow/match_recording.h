// The recording of every match played: made when the match starts, kept when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "arena/arena.h"
#include "combat/match.h"
#include "flow/game_options.h"
#include "platform/storage.h"
#include "replay/replay.h"

// The recording of one match: made when the match starts, fed once a frame, kept when the
// match loop ends: among the automatic saves and, with --record, in the player's file.
// Should the program end in the middle of the match (its window closed, a signal, the X
// server gone), the match is kept on the way out as one left unfinished.
class MatchRecording {
public:
    // For the match just started on `arena`, made from `map_file_name`. `seed` is that of
    // the computer's random choices in this match (0 when nothing uses one).
    MatchRecording(const GameOptions& options, const std::string& map_file_name, const TArena& arena,
                   std::uint64_t seed);
    // For a match whose map and keys are known otherwise (a network match: the host's map
    // bytes, each confirmed frame's input); `record_file` empty without --record.
    MatchRecording(replay::About about, std::string record_file);
    ~MatchRecording();
    MatchRecording(const MatchRecording&) = delete;
    MatchRecording& operator=(const MatchRecording&) = delete;

    // Called once a frame right after the match's update, with the input it took.
    void Add(const FrameInput& input, const TMatch& after) { recorder_.Add(input, after); }
    // The same for a frame confirmed later, with the match's StateHash after it.
    void Add(const FrameInput& input, std::uint64_t after_hash) { recorder_.Add(input, after_hash); }
    // A network match: both sides keep the same frames, in files of the same name, named
    // by when the host chose the arena.
    void KeepOnlyFirst(std::uint32_t frames) { recorder_.KeepFirst(frames); }
    void NameByTime(const platform::LocalTime& when) { name_time_ = when; }
    // Keeps the match; `ended_by_lives` when a tank lost its last life. Called once, when
    // the match loop has ended. A match that never played a frame is not kept. Trouble
    // saving is one line on stderr for each place that failed; play goes on.
    void Keep(bool ended_by_lives);

private:
    replay::Recorder recorder_;
    std::string record_file_;
    std::optional<platform::LocalTime> name_time_;  // now, unless set
    bool kept_ = false;
};
