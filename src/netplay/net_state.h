// The state a network match carries from frame to frame, and the rule that plays one frame.
#pragma once

#include <any>
#include <cstdint>
#include <vector>

#include "combat/frame_input.h"
#include "combat/match.h"
#include "netplay/session.h"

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

// A network match as the rollback session plays it: the host's input drives green, the
// joiner's red, each a TankInput's bits; the clock counts frames from `start_clock`.
class MatchGame : public Game {
public:
    MatchGame(TMatch start, int start_clock);

    std::any Save() const override;
    void Load(const std::any& saved) override;
    bool Advance(std::uint32_t frame, std::uint8_t host_input, std::uint8_t joiner_input) override;
    std::uint64_t Hash() const override;

    // The bits of an input that its player holds rather than presses: drive.
    static std::uint8_t HeldBits();

    // The match as it stands, at the start of the next frame to play.
    TMatch& Match() { return state_.match; }
    const TMatch& Match() const { return state_.match; }
    // The clock reading of frame `frame`.
    int Clock(std::uint32_t frame) const { return FrameClock(start_clock_, frame); }

    // What a played frame gave the match, as it was last played: the frame input it took
    // and the match's StateHash after it. What a replay keeps, once the frame is confirmed.
    struct Played {
        FrameInput input;
        std::uint64_t after = 0;
    };
    const Played& PlayedFrame(std::uint32_t frame) const { return played_.at(frame); }

private:
    NetState state_;
    int start_clock_;
    std::vector<Played> played_;
};

// The hash of a short, fixed match played with fixed key samples on a fixed arena. Two
// builds that compute any frame differently (another compiler, other floating-point
// flags, another libm) give different hashes; a match between them is refused before it
// starts. Needs the embedded images registered.
std::uint64_t DeterminismHash();

}  // namespace netplay
