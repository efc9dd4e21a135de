// Recorded matches for the replay tests: clock readings on live play's schedule, a match
// that green wins, and recording a match played from a list of inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/match.h"
#include "replay/replay.h"

namespace replaytest {

// The embedded images, once per process: the tanks' images take part in every hit.
inline void RegisterImages() {
    static const bool done = (register_embedded_images(), true);
    (void)done;
}

// One frame's input from the four-bit key sets of each tank and a clock reading.
inline FrameInput Frame(std::uint8_t green, std::uint8_t red, int clock) {
    return FrameInput{TankInput::FromBits(green), TankInput::FromBits(red), clock};
}

// The key bits of TankInput::Bits, written out.
constexpr std::uint8_t kLeft = 1, kRight = 2, kForward = 4, kFire = 8;

// `frames` clock readings 16, 17, 17 ms apart, as live play's schedule paces them, from
// `start`, the pattern begun at `phase`.
inline std::vector<int> ScheduledClock(int frames, int start, int phase) {
    const int intervals[3] = {16, 17, 17};
    std::vector<int> clock;
    std::uint32_t now = static_cast<std::uint32_t>(start);
    for (int i = 0; i < frames; ++i) {
        if (i > 0) now += static_cast<std::uint32_t>(intervals[(phase + i - 1) % 3]);
        clock.push_back(static_cast<int>(now));
    }
    return clock;
}

// An empty arena with one stone in its far corner (a hit needs a solid block to be looked
// at, as the game's rules go).
inline std::string OpenMap() { return std::string(767, '0') + "1"; }

// Green turns to face red, then every 300 frames drives one step and fires straight at it:
// each shot hits, and the fifth ends the match, in about 1500 frames.
inline std::vector<FrameInput> GreenWins(int start_clock = 1000) {
    const std::vector<int> clock = ScheduledClock(2000, start_clock, 0);
    std::vector<FrameInput> inputs;
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t green = 0;
        if (i == 0 || i == 1) green = kRight;
        if (i >= 10 && (i - 10) % 300 == 0) green = kForward | kFire;
        inputs.push_back(Frame(green, 0, clock[i]));
    }
    return inputs;
}

// The arena of `map` with the game's block image.
inline TArenaRef ArenaOf(const std::string& map) {
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(map);
    return arena;
}

// Plays `inputs` on `map` until they run out or the match ends, recording as the game
// does; the replay ends as the match did.
inline replay::Replay Record(const std::string& map, const std::vector<FrameInput>& inputs,
                             const std::string& version = "test") {
    RegisterImages();
    TMatch match = TMatch::Create(ArenaOf(map), nullptr);
    replay::About about;
    about.game_version = version;
    about.map = map;
    replay::Recorder recorder(about);
    bool over = false;
    for (const FrameInput& input : inputs) {
        over = match.Update(input);
        recorder.Add(input, match);
        if (over) break;
    }
    std::string why;
    std::optional<replay::Replay> replay = recorder.Finish(over ? replay::End::by_lives : replay::End::abandoned, &why);
    EXPECT_TRUE(replay.has_value()) << why;
    return replay.value_or(replay::Replay{});
}

// Every input of `replay`, read back in order.
inline std::vector<FrameInput> InputsOf(const replay::Replay& replay) {
    std::vector<FrameInput> inputs;
    replay::FrameReader reader(replay);
    FrameInput input;
    while (!reader.done() && reader.Next(input)) inputs.push_back(input);
    return inputs;
}

}  // namespace replaytest
