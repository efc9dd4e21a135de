// The rollback session of a network match: the local player's keys act at once, the other
// player's are predicted and, when they arrive different, the match goes back to the last
// state that both sides' keys decide and plays forward again within the same frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "combat/frame_input.h"
#include "netplay/net_state.h"
#include "netplay/packet.h"

namespace netplay {

enum class Side { green, red };  // the host plays green, the one who joins red

// Something a player hears, from a frame that was played (maybe on a prediction).
struct SoundEvent {
    enum class Kind { shot, bounce, explosion };
    std::uint32_t frame = 0;
    Side tank = Side::green;  // whose shot, whose bullet, who exploded
    Kind kind = Kind::shot;
    int x = 0;                // where on the display

    bool operator==(const SoundEvent&) const = default;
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
    // Prediction never runs further than this ahead of the other side's last known keys.
    static constexpr std::uint32_t kMaxPrediction = 8;
    // Confirmed states are hashed and compared every this many frames.
    static constexpr std::uint32_t kHashInterval = 30;

    // A session starting at frame 0 of `start`, the local player driving `local`'s tank.
    // The local keys take effect `input_delay` frames (0..3) after they are sampled.
    Session(NetState start, Side local, int start_clock, int input_delay);

    // Whether the local side may play its next frame now: it is at most kMaxPrediction
    // frames ahead of the other side's keys and the match is not waiting to be confirmed over.
    bool CanAdvance() const;
    // Whether to give up this display frame so that the other side, behind in time, catches
    // up: asked once per display frame in which CanAdvance holds; true now and then only.
    bool ShouldSlowDown();
    // Plays the next frame with the local player's key sample of this display frame.
    void Advance(TankInput local_sample);
    // Counts a display frame in which the local side could not advance.
    void NoteWait() { ++stats_.waits; }

    // The other side's samples for frames first, first + 1, ... (those already known are
    // skipped; a gap is ignored). A sample that differs from what a played frame assumed
    // rolls the match back and plays it forward again now.
    void TakeRemote(std::uint32_t first_frame, const std::vector<std::uint8_t>& samples, int advantage);
    // The other side received this many of our samples, in order.
    void TakeAck(std::uint32_t ack);
    // The other side's hash of its confirmed state at the start of `frame`.
    void TakeRemoteHash(std::uint32_t frame, std::uint64_t hash);

    // Every local sample the other side has not acknowledged (at most kMaxInputsPerPacket,
    // oldest first), with our ack of its samples; nothing when all are acknowledged and
    // `even_if_acknowledged` is false.
    std::optional<Inputs> OutgoingInputs(std::uint16_t match, bool even_if_acknowledged) const;
    // Hashes of newly confirmed states to send, taken once.
    std::vector<StateHash> TakeOutgoingHashes(std::uint16_t match);
    // Sounds of frames played since the last call, each (frame, tank, kind) once however
    // often a rollback plays its frame again.
    std::vector<SoundEvent> TakeSounds();

    // The state to show: the start of the next frame to play.
    const NetState& Current() const { return state_; }
    std::uint32_t Frame() const { return frame_; }
    // Frames whose keys from both sides are known: their states are final on both sides.
    std::uint32_t ConfirmedFrame() const;
    // The clock reading of the frame last played, which the picture of Current() shows.
    int ShownClock() const { return FrameClock(start_clock_, frame_ == 0 ? 0 : frame_ - 1); }
    // True when the other side has acknowledged every local sample.
    bool PeerHasAll() const { return remote_ack_ >= local_.size(); }
    // True once the match has ended in a confirmed frame.
    bool ConfirmedOver() const;
    // The first frame whose hashes differ between the sides, once one is found.
    std::optional<std::uint32_t> DesyncFrame() const { return desync_; }
    // Every state hash this side confirmed, frame by frame, when `keep` was asked for.
    void KeepConfirmedHashes(bool keep) { keep_hashes_ = keep; }
    const std::vector<std::uint64_t>& ConfirmedHashes() const { return confirmed_hashes_; }

    // Called for each frame as it is confirmed, in order, with the frame input the match
    // took and the match as that frame left it: what a replay of the match keeps.
    void OnConfirmedFrame(std::function<void(const FrameInput&, const TMatch& after)> call) {
        on_confirmed_ = std::move(call);
    }

    // The known samples of each side, frame by frame from 0, for a record of the match.
    const std::vector<std::uint8_t>& LocalSamples() const { return local_; }
    const std::vector<std::uint8_t>& RemoteSamples() const { return remote_; }
    const SessionStats& Stats() const { return stats_; }

private:
    std::uint8_t RemoteFor(std::uint32_t frame) const;
    // Plays frame_ with what is known (or predicted) of its samples.
    void PlayOne();
    void Confirm();
    void NoteSounds(const NetState& before, std::uint32_t frame, int clock);

    Side local_side_;
    int start_clock_;
    NetState state_;
    std::uint32_t frame_ = 0;
    std::deque<NetState> saved_;  // the states at the start of frames saved_base_ .. frame_ - 1
    std::uint32_t saved_base_ = 0;
    std::vector<std::uint8_t> local_;
    std::vector<std::uint8_t> remote_;
    std::vector<std::uint8_t> used_remote_;  // the remote sample each played frame assumed
    std::vector<FrameInput> used_inputs_;    // the frame input each played frame took
    std::function<void(const FrameInput&, const TMatch&)> on_confirmed_;
    std::optional<std::uint32_t> over_frame_;  // the played frame that ended the match
    std::uint32_t confirmed_ = 0;
    std::uint32_t remote_ack_ = 0;
    int remote_advantage_ = 0;
    int frames_since_slow_down_ = 0;
    std::map<std::uint32_t, std::uint64_t> local_hashes_;
    std::map<std::uint32_t, std::uint64_t> remote_hashes_;
    std::vector<StateHash> outgoing_hashes_;
    std::optional<std::uint32_t> desync_;
    bool keep_hashes_ = false;
    std::vector<std::uint64_t> confirmed_hashes_;
    std::vector<SoundEvent> sounds_;
    std::set<std::tuple<std::uint32_t, int, int>> heard_;
    SessionStats stats_;
};

}  // namespace netplay
