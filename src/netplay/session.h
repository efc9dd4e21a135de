// The rollback session of a network match: the local player's input acts at once, the other
// player's is predicted and, when it arrives different, the game goes back to the last state
// that both players' inputs decide and plays forward again within the same frame. The
// session knows the game only as a Game: it saves and loads its state, advances it a frame
// with both players' inputs, and hashes it. An input is one byte a frame per player.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "netplay/packet.h"

namespace netplay {

// What a session plays. The host is player 0, the one who joined player 1.
class Game {
public:
    virtual ~Game() = default;
    // The whole state now, to come back to; the session keeps a few at a time.
    virtual std::any Save() const = 0;
    // Goes back to a state that Save gave.
    virtual void Load(const std::any& saved) = 0;
    // Plays frame `frame` with each player's input. A frame may be played again after a
    // Load, with other inputs. True when the game ended in this frame.
    virtual bool Advance(std::uint32_t frame, std::uint8_t host_input, std::uint8_t joiner_input) = 0;
    // A hash of the state now: two sides that played the same frames with the same inputs
    // have the same.
    virtual std::uint64_t Hash() const = 0;
};

struct SessionStats {
    std::uint64_t rollbacks = 0;
    std::uint64_t frames_replayed = 0;
    std::uint32_t longest_rollback = 0;
    std::uint64_t waits = 0;       // display frames spent waiting for the other side
    std::uint64_t slow_downs = 0;  // display frames given up to let the other side catch up
};

class Session {
public:
    // Prediction never runs further than this ahead of the other side's last known inputs.
    static constexpr std::uint32_t kMaxPrediction = 8;
    // Confirmed states are hashed and compared every this many frames.
    static constexpr std::uint32_t kHashInterval = 30;

    // A session that plays `game` from its state now as frame 0, this side being player
    // `local_player` (0 host, 1 joiner). The local inputs take effect `input_delay` frames
    // (0..3) after they are sampled. A frame whose other-side input is not known yet is
    // played with that side's last known input masked by `held_bits`: what a player holds
    // goes on, what a player pressed once is not pressed again.
    Session(Game& game, int local_player, int input_delay, std::uint8_t held_bits);

    // Whether the local side may play its next frame now: it is at most kMaxPrediction
    // frames ahead of the other side's inputs and the game is not waiting to be confirmed over.
    bool CanAdvance() const;
    // Whether to give up this display frame so that the other side, behind in time, catches
    // up: asked once per display frame in which CanAdvance holds; true now and then only.
    bool ShouldSlowDown();
    // Plays the next frame with the local player's input sampled in this display frame.
    void Advance(std::uint8_t local_input);
    // Counts a display frame in which the local side could not advance.
    void NoteWait() { ++stats_.waits; }

    // The other side's inputs for frames first, first + 1, ... (those already known are
    // skipped; a gap is ignored). An input that differs from what a played frame assumed
    // rolls the game back and plays it forward again now.
    void TakeRemote(std::uint32_t first_frame, const std::vector<std::uint8_t>& inputs, int advantage);
    // The other side received this many of our inputs, in order.
    void TakeAck(std::uint32_t ack);
    // The other side had confirmed this many frames (as its Inputs tell: its ack less the
    // frames it plays behind it).
    void TakeOtherConfirmed(std::uint32_t frames) { other_confirmed_ = std::max(other_confirmed_, frames); }
    // Plays on, without a new local input, every frame up to `frames` whose inputs from both
    // sides are known: the frames the other side kept when it left.
    void PlayKnownTo(std::uint32_t frames);
    // The other side's hash of its confirmed state at the start of `frame`.
    void TakeRemoteHash(std::uint32_t frame, std::uint64_t hash);

    // Every local input the other side has not acknowledged (at most kMaxInputsPerPacket,
    // oldest first), with our ack of its inputs; nothing when all are acknowledged and
    // `even_if_acknowledged` is false.
    std::optional<Inputs> OutgoingInputs(std::uint16_t match, bool even_if_acknowledged) const;
    // Hashes of newly confirmed states to send, taken once.
    std::vector<StateHash> TakeOutgoingHashes(std::uint16_t match);

    // The next frame to play; the game stands at its start.
    std::uint32_t Frame() const { return frame_; }
    // Frames whose inputs from both sides are known: their states are final on both sides.
    std::uint32_t ConfirmedFrame() const { return confirmed_; }
    // The frames this side knows both sides have confirmed.
    std::uint32_t BothConfirmed() const { return std::min(confirmed_, other_confirmed_); }
    // The other side's input that played frame `frame` (below Frame()) assumed: the known one,
    // or the prediction while it is not known.
    std::uint8_t AssumedRemote(std::uint32_t frame) const { return used_remote_.at(frame); }
    // How many of our inputs the other side has acknowledged.
    std::uint32_t Acked() const { return remote_ack_; }
    // True when the other side has acknowledged every local input.
    bool PeerHasAll() const { return remote_ack_ >= local_.size(); }
    // True once the game has ended in a confirmed frame.
    bool ConfirmedOver() const;
    // The first frame whose hashes differ between the sides, once one is found.
    std::optional<std::uint32_t> DesyncFrame() const { return desync_; }
    // Every state hash this side confirmed, frame by frame, when `keep` was asked for.
    void KeepConfirmedHashes(bool keep) { keep_hashes_ = keep; }
    const std::vector<std::uint64_t>& ConfirmedHashes() const { return confirmed_hashes_; }

    // The known inputs of each side, frame by frame from 0, for a record of the match.
    const std::vector<std::uint8_t>& LocalInputs() const { return local_; }
    const std::vector<std::uint8_t>& RemoteInputs() const { return remote_; }
    const SessionStats& Stats() const { return stats_; }

private:
    // A state to come back to: the game at the start of a frame, and its hash.
    struct Saved {
        std::any state;
        std::uint64_t hash = 0;
    };

    std::uint8_t RemoteFor(std::uint32_t frame) const;
    // Plays frame_ with what is known (or predicted) of its inputs.
    void PlayOne();
    void Confirm();

    Game& game_;
    int local_player_;
    std::uint8_t held_bits_;
    std::uint32_t frame_ = 0;
    std::deque<Saved> saved_;  // the states at the start of frames saved_base_ .. frame_ - 1
    std::uint32_t saved_base_ = 0;
    std::vector<std::uint8_t> local_;
    std::vector<std::uint8_t> remote_;
    std::vector<std::uint8_t> used_remote_;  // the remote input each played frame assumed
    std::optional<std::uint32_t> over_frame_;  // the played frame that ended the game
    std::uint32_t confirmed_ = 0;
    std::uint32_t other_confirmed_ = 0;
    std::uint32_t remote_ack_ = 0;
    int remote_advantage_ = 0;
    int frames_since_slow_down_ = 0;
    std::map<std::uint32_t, std::uint64_t> local_hashes_;
    std::map<std::uint32_t, std::uint64_t> remote_hashes_;
    std::vector<StateHash> outgoing_hashes_;
    std::optional<std::uint32_t> desync_;
    bool keep_hashes_ = false;
    std::vector<std::uint64_t> confirmed_hashes_;
    SessionStats stats_;
};

}  // namespace netplay
