// The state a network match carries from frame to frame, and the rule that plays one frame.
#pragma once

#include <cstdint>

#include "combat/frame_input.h"
#include "combat/match.h"

namespace netplay {

// The frame-counted clock of a network match: frame f reads start + f * 1000 / 60, the
// intervals running 16, 17, 17 ms as the display's schedule does, so both sides agree on
// every explosion's end and every shot's age without sharing a wall clock.
int FrameClock(int start_clock, std::uint32_t frame);

// A match in play over the network. Each side sends, for every frame, the raw sample of its
// player's keys: presses since the last sample and whether drive is held. A tank reads its
// keys only in the frames it updates, and a press must wait for that update (a tank held
// by its explosion keeps its player's presses for the first update after). So the presses
// wait here, per tank, inside the state: they are saved and restored with the match on a
// rollback, and both sides, given the same samples, hand the same keys to the same updates.
struct NetState {
    TMatch match;
    TankInput pending_green;  // presses waiting for the green tank's next update
    TankInput pending_red;

    NetState Clone() const;
    // The match's hash with the waiting presses.
    std::uint64_t Hash() const;
};

// One frame: each tank's sample joins its waiting presses (drive held takes the sample's
// value); a tank about to update takes them all and starts afresh, an exploding one keeps
// them. Then the match's own frame at `clock`. Returns true when the match is over.
// `used`, when given, receives the frame input the match took: what a replay keeps.
bool PlayNetFrame(NetState& state, TankInput green_sample, TankInput red_sample, int clock,
                  FrameInput* used = nullptr);

// The hash of a short, fixed match played with fixed key samples on a fixed arena. Two
// builds that compute any frame differently (another compiler, other floating-point
// flags, another libm) give different hashes; a match between them is refused before it
// starts. Needs the embedded images registered.
std::uint64_t DeterminismHash();

}  // namespace netplay
