// The rollback session: local inputs at once, the other side's predicted, corrected by replay.
#include "netplay/session.h"

#include <algorithm>
#include <cassert>

namespace netplay {

namespace {

// The side ahead gives up one display frame in this many at most, so a correction is felt
// as a slightly slower second, never as a stop.
constexpr int kFramesBetweenSlowDowns = 10;
// Frames of lead over the other side (half the difference of what each side sees) that
// start a slow-down.
constexpr int kLeadToSlowDown = 1;

}  // namespace

Session::Session(Game& game, int local_player, int input_delay, std::uint8_t held_bits)
    : game_(game), local_player_(local_player), held_bits_(held_bits) {
    assert(local_player == 0 || local_player == 1);
    assert(input_delay >= 0 && input_delay <= 3);
    // The first frames of a delayed side have no input: nothing was pressed before the match.
    local_.assign(static_cast<std::size_t>(input_delay), 0);
}

bool Session::ConfirmedOver() const { return over_frame_ && remote_.size() > *over_frame_; }

bool Session::CanAdvance() const {
    return !over_frame_ && frame_ < remote_.size() + kMaxPrediction;
}

bool Session::ShouldSlowDown() {
    ++frames_since_slow_down_;
    // Each side sees the other behind by the one-way delay; the difference of the two views
    // is twice the real lead, whatever the delay.
    const int local_advantage = static_cast<int>(frame_) - static_cast<int>(remote_.size());
    if (local_advantage - remote_advantage_ < 2 * kLeadToSlowDown + 1) return false;
    if (frames_since_slow_down_ < kFramesBetweenSlowDowns) return false;
    frames_since_slow_down_ = 0;
    ++stats_.slow_downs;
    return true;
}

std::uint8_t Session::RemoteFor(std::uint32_t frame) const {
    if (frame < remote_.size()) return remote_[frame];
    // The prediction repeats what the other player last held. Presses are events, not
    // states: repeating one would turn the predicted tank every frame, a sure miss.
    return remote_.empty() ? 0 : static_cast<std::uint8_t>(remote_.back() & held_bits_);
}

void Session::PlayOne() {
    assert(frame_ < local_.size());
    saved_.push_back({game_.Save(), game_.Hash()});
    const std::uint8_t remote = RemoteFor(frame_);
    if (used_remote_.size() <= frame_) used_remote_.resize(frame_ + 1);
    used_remote_[frame_] = remote;
    const std::uint8_t mine = local_[frame_];
    const bool over = local_player_ == 0 ? game_.Advance(frame_, mine, remote) : game_.Advance(frame_, remote, mine);
    if (over) over_frame_ = frame_;
    ++frame_;
}

void Session::Advance(std::uint8_t local_input) {
    assert(CanAdvance());
    local_.push_back(local_input);
    PlayOne();
    Confirm();
}

void Session::PlayKnownTo(std::uint32_t frames) {
    while (frame_ < frames && frame_ < local_.size() && frame_ < remote_.size() && !over_frame_) PlayOne();
    Confirm();
}

void Session::TakeRemote(std::uint32_t first_frame, const std::vector<std::uint8_t>& inputs, int advantage) {
    remote_advantage_ = advantage;
    std::optional<std::uint32_t> replay_from;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint32_t frame = first_frame + static_cast<std::uint32_t>(i);
        if (frame < remote_.size()) continue;
        if (frame > remote_.size()) break;  // a gap: the inputs between are still to come
        remote_.push_back(inputs[i]);
        if (frame < frame_ && used_remote_[frame] != inputs[i] && !replay_from) replay_from = frame;
    }
    if (replay_from) {
        // Back to the state at the start of the first frame that assumed wrong: every input
        // before it is known, so that state is final. Then forward again to where we were.
        const std::uint32_t end = frame_;
        const std::size_t index = *replay_from - saved_base_;
        assert(*replay_from >= saved_base_ && index < saved_.size());
        game_.Load(saved_[index].state);
        saved_.resize(index);
        frame_ = *replay_from;
        over_frame_.reset();
        ++stats_.rollbacks;
        stats_.frames_replayed += end - frame_;
        stats_.longest_rollback = std::max(stats_.longest_rollback, end - frame_);
        while (frame_ < end && !over_frame_) PlayOne();
    }
    Confirm();
}

void Session::TakeAck(std::uint32_t ack) {
    const std::uint32_t known = static_cast<std::uint32_t>(local_.size());
    remote_ack_ = std::max(remote_ack_, std::min(ack, known));
}

void Session::TakeRemoteHash(std::uint32_t frame, std::uint64_t hash) {
    // The other side hashes only every kHashInterval frames, and can confirm no frame whose
    // keys we have not sent; anything else is not worth keeping.
    if (frame % kHashInterval != 0 || frame > local_.size() || frame + 64 * kHashInterval < confirmed_) return;
    const auto mine = local_hashes_.find(frame);
    if (mine == local_hashes_.end()) {
        remote_hashes_[frame] = hash;
        return;
    }
    if (mine->second != hash && (!desync_ || frame < *desync_)) desync_ = frame;
    local_hashes_.erase(mine);
}

void Session::Confirm() {
    const std::uint32_t now = std::min<std::uint32_t>(frame_, static_cast<std::uint32_t>(remote_.size()));
    for (std::uint32_t f = confirmed_ + 1; f <= now; ++f) {
        const std::uint64_t hash = f == frame_ ? game_.Hash() : saved_[f - saved_base_].hash;
        if (keep_hashes_) confirmed_hashes_.push_back(hash);
        if (f % kHashInterval != 0) continue;
        outgoing_hashes_.push_back({0, f, hash});
        const auto theirs = remote_hashes_.find(f);
        if (theirs == remote_hashes_.end()) {
            local_hashes_[f] = hash;
        } else {
            if (theirs->second != hash && (!desync_ || f < *desync_)) desync_ = f;
            remote_hashes_.erase(theirs);
        }
    }
    confirmed_ = std::max(confirmed_, now);
    // States before the confirmed frame can never be rolled back to.
    while (saved_base_ < confirmed_ && !saved_.empty()) {
        saved_.pop_front();
        ++saved_base_;
    }
    if (saved_.empty()) saved_base_ = frame_;
    // Hashes the other side never sent, or sent long before we confirmed their frames, are
    // of no use any more: the maps stay small whatever the other side sends.
    while (local_hashes_.size() > 64) local_hashes_.erase(local_hashes_.begin());
    while (remote_hashes_.size() > 64) remote_hashes_.erase(remote_hashes_.begin());
}

std::optional<Inputs> Session::OutgoingInputs(std::uint16_t match, bool even_if_acknowledged) const {
    std::uint32_t first = remote_ack_;
    if (first >= local_.size()) {
        if (!even_if_acknowledged || local_.empty()) return std::nullopt;
        first = static_cast<std::uint32_t>(local_.size() - 1);
    }
    const std::size_t end = std::min(local_.size(), first + kMaxInputsPerPacket);
    Inputs inputs;
    inputs.match = match;
    inputs.ack = static_cast<std::uint32_t>(remote_.size());
    inputs.first_frame = first;
    const int advantage = static_cast<int>(frame_) - static_cast<int>(remote_.size());
    inputs.advantage = static_cast<std::int8_t>(std::clamp(advantage, -127, 127));
    inputs.samples.assign(local_.begin() + first, local_.begin() + static_cast<std::ptrdiff_t>(end));
    return inputs;
}

std::vector<StateHash> Session::TakeOutgoingHashes(std::uint16_t match) {
    std::vector<StateHash> out;
    out.swap(outgoing_hashes_);
    for (StateHash& h : out) h.match = match;
    return out;
}

}  // namespace netplay
