// The state of a network match and the rule that plays one of its frames.
#include "netplay/net_state.h"

#include <string>
#include <utility>

namespace netplay {

namespace {

TankInput TakeSample(TankInput& pending, const TankInput& sample, bool updates) {
    pending.turn_left = pending.turn_left || sample.turn_left;
    pending.turn_right = pending.turn_right || sample.turn_right;
    pending.fire = pending.fire || sample.fire;
    pending.forward = sample.forward;
    if (!updates) return {};
    const TankInput keys = pending;
    pending = {};
    return keys;
}

// A small arena with blocks to bounce off and drive into, around both start positions.
std::string DeterminismArena() {
    std::string map;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 32; ++col) {
            const bool edge = row == 0 || row == 23 || col == 0 || col == 31;
            const bool pillar = (row % 6 == 3) && (col % 7 == 3);
            map += edge || pillar ? '1' : (row + col) % 5 == 0 ? '2' : ' ';
        }
        map += '\n';
    }
    return map;
}

}  // namespace

int FrameClock(int start_clock, std::uint32_t frame) {
    const std::int64_t offset = FrameTime(frame);
    // The 32-bit clock wraps as the millisecond clock does; rules compare by difference.
    return static_cast<int>(static_cast<std::uint32_t>(start_clock) + static_cast<std::uint32_t>(offset));
}

NetState NetState::Clone() const {
    NetState copy = *this;
    copy.match = match.Clone();
    return copy;
}

std::uint64_t NetState::Hash() const {
    const std::uint64_t pending =
        static_cast<std::uint64_t>(pending_green.Bits()) | static_cast<std::uint64_t>(pending_red.Bits()) << 4;
    return match.StateHash() ^ (pending * 0x9e3779b97f4a7c15ull);
}

bool PlayNetFrame(NetState& state, TankInput green_sample, TankInput red_sample, int clock, FrameInput* used) {
    FrameInput input;
    input.clock = clock;
    // Whether a tank updates this frame is known before any update: a tank is only ever hit
    // in its own update.
    input.green = TakeSample(state.pending_green, green_sample, state.match.green->exploding == 0);
    input.red = TakeSample(state.pending_red, red_sample, state.match.red->exploding == 0);
    if (used) *used = input;
    return state.match.Update(input);
}

MatchGame::MatchGame(TMatch start, int start_clock) : state_{std::move(start), {}, {}}, start_clock_(start_clock) {}

std::any MatchGame::Save() const { return state_.Clone(); }

void MatchGame::Load(const std::any& saved) { state_ = std::any_cast<const NetState&>(saved).Clone(); }

bool MatchGame::Advance(std::uint32_t frame, std::uint8_t host_input, std::uint8_t joiner_input) {
    if (played_.size() <= frame) played_.resize(frame + 1);
    Played& played = played_[frame];
    const bool over = PlayNetFrame(state_, TankInput::FromBits(host_input), TankInput::FromBits(joiner_input),
                                   Clock(frame), &played.input);
    played.after = state_.match.StateHash();
    return over;
}

std::uint64_t MatchGame::Hash() const { return state_.Hash(); }

std::uint8_t MatchGame::HeldBits() { return TankInput{false, false, true, false}.Bits(); }

std::uint64_t DeterminismHash() {
    NetState state{TMatch::OnMap(DeterminismArena(), nullptr), {}, {}};
    // A fixed stream of samples: mostly driving, turning now and then, firing often.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    std::uint64_t hash = 0;
    for (std::uint32_t frame = 0; frame < 1800; ++frame) {
        TankInput samples[2];
        for (TankInput& s : samples) {
            const std::uint32_t r = next();
            s.forward = r % 8 != 0;
            s.turn_left = r % 13 == 1;
            s.turn_right = r % 11 == 2;
            s.fire = r % 3 == 0;
        }
        const bool over = PlayNetFrame(state, samples[0], samples[1], FrameClock(1000, frame));
        hash = hash * 31 + state.Hash();
        if (over) break;
    }
    return hash;
}

}  // namespace netplay
