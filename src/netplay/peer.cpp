// The conversation with the other game, and the record a desync leaves.
#include "netplay/peer.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/storage.h"

namespace netplay {

// Drains every pending link event without waiting. Connection and end only set flags; just
// received datagrams are decoded and queued.
void Peer::Poll() {
    for (platform::NetEvent e = platform::net_poll(link_); e.kind != platform::NetEvent::Kind::none;
         e = platform::net_poll(link_)) {
        if (e.kind == platform::NetEvent::Kind::connected) connected_ = true;
        if (e.kind == platform::NetEvent::Kind::ended) ended_ = e.end;
        if (e.kind != platform::NetEvent::Kind::received) continue;
        std::optional<Message> m = Decode(e.data.data(), e.data.size());
        if (!m) {
            ++malformed_;  // never trusted, never fatal
            continue;
        }
        // A Leave is noted for OtherLeft and OtherKept yet still queued, so the state draining the
        // inbox sees it too.
        if (const auto* leave = std::get_if<netplay::Leave>(&*m)) {
            other_left_ = true;
            other_kept_ = leave->frames;
        }
        inbox_.push_back(std::move(*m));
    }
}

void Peer::Send(const Message& m, bool reliable) {
    const std::vector<std::uint8_t> bytes = Encode(m);
    platform::net_send(link_, bytes.data(), bytes.size(), reliable);
}

void Peer::Greet(const std::string& game_version, std::uint64_t determinism_hash) {
    Send(Hello{kProtocolMagic, kProtocolVersion, game_version, determinism_hash}, true);
}

// Messages ahead of the first Hello are discarded from the front; those behind it stay for the
// arena and match states.
std::optional<Hello> Peer::TakeHello() {
    Poll();
    while (!inbox_.empty()) {
        Message first = std::move(inbox_.front());
        inbox_.erase(inbox_.begin());
        if (auto* h = std::get_if<Hello>(&first)) return *h;
    }
    return std::nullopt;
}

void Peer::Idle() {
    Poll();
    inbox_.clear();
}

void Peer::OfferArena(ArenaChoice choice) {
    choice.match = match_;
    Send(choice, true);
}

std::optional<ArenaChoice> Peer::TakeArena() {
    // A choice stashed by TakeMatchMessages during the previous match becomes current once
    // NextMatch raises match_; exchange hands it out and clears it.
    if (next_arena_ && next_arena_->match == match_) return std::exchange(next_arena_, std::nullopt);
    Poll();
    // The match's first inputs may come in the same poll as the choice: they stay.
    while (!inbox_.empty()) {
        Message first = std::move(inbox_.front());
        inbox_.erase(inbox_.begin());
        // Stops at the first choice for this match, so what was queued after it, such as the
        // match's first Inputs, stays.
        if (auto* c = std::get_if<ArenaChoice>(&first); c && c->match == match_) return *c;
    }
    return std::nullopt;
}

void Peer::TakeMatchMessages(Session& session) {
    Poll();
    // The whole inbox is swapped out, so messages of other matches or unlisted types are dropped
    // here.
    for (Message& m : std::exchange(inbox_, {})) {
        if (auto* in = std::get_if<Inputs>(&m); in && in->match == match_) {
            session.TakeAck(in->ack);
            // The sender plays `advantage` frames ahead of what it knows of ours.
            const std::int64_t confirmed = static_cast<std::int64_t>(in->ack) + std::min<int>(in->advantage, 0);
            // Clamped before narrowing: ack 1 with advantage -5 gives -4, passed on as 0.
            session.TakeOtherConfirmed(static_cast<std::uint32_t>(std::max<std::int64_t>(confirmed, 0)));
            session.TakeRemote(in->first_frame, in->samples, in->advantage);
        } else if (auto* h = std::get_if<StateHash>(&m); h && h->match == match_) {
            session.TakeRemoteHash(h->frame, h->hash);
        } else if (auto* a = std::get_if<Again>(&m); a && a->match == match_) {
            // The host's next steps may overtake our last frames: kept for the screens after.
            again_ = true;
        } else if (auto* c = std::get_if<ArenaChoice>(&m); c && c->match == match_ + 1) {
            next_arena_ = *c;
        }
    }
}

void Peer::SendMatchMessages(Session& session) {
    // True means an Inputs goes out every call, repeating the newest input once all are
    // acknowledged, so our ack and advantage keep reaching the other side.
    if (auto inputs = session.OutgoingInputs(match_, true)) Send(*inputs, false);
    for (const StateHash& h : session.TakeOutgoingHashes(match_)) Send(h, true);
}

bool Peer::TakeAgain() { return std::exchange(again_, false); }

void Peer::SendAgain() { Send(Again{match_}, true); }

void Peer::Leave(int flush_ms) {
    if (!link_) return;
    Send(netplay::Leave{}, true);
    platform::net_disconnect(link_, flush_ms);
}

void Peer::LeaveKeeping(const Session& session, std::uint32_t frames, int flush_ms) {
    if (!link_) return;
    const std::vector<std::uint8_t>& mine = session.LocalInputs();
    const std::uint32_t end = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(mine.size()));
    // Sends from the other side's last ack in chunks. With Acked 40 and end 100, packets start at
    // 40, 40 + kMaxInputsPerPacket and so on, the last cut at 100. None go when Acked already
    // reaches end.
    for (std::uint32_t first = session.Acked(); first < end; first += kMaxInputsPerPacket) {
        Inputs inputs;
        inputs.match = match_;
        inputs.ack = static_cast<std::uint32_t>(session.RemoteInputs().size());
        inputs.first_frame = first;
        const std::uint32_t last = std::min<std::uint32_t>(end, first + kMaxInputsPerPacket);
        inputs.samples.assign(mine.begin() + first, mine.begin() + last);
        Send(inputs, true);
    }
    // Reliable messages keep their order, so those inputs arrive before the Leave that names the
    // kept frames.
    Send(netplay::Leave{frames}, true);
    platform::net_disconnect(link_, flush_ms);
}

void Peer::Close(int flush_ms) {
    if (link_) platform::net_disconnect(link_, flush_ms);
}

namespace {

std::string hex_of(const std::vector<std::uint8_t>& inputs) {
    std::string out;
    out.reserve(inputs.size());
    // Each frame keeps its low four bits as one hex digit, one character a frame.
    for (const std::uint8_t s : inputs) out += "0123456789abcdef"[s & 15];
    return out;
}

}  // namespace

std::string DesyncRecordText(const DesyncRecord& r) {
    // The host played green. Each side's inputs are TankInput bits, one hex digit a frame.
    const Session& s = *r.session;
    std::ostringstream out;
    out << "brakmoor network match record\n"
        << "version " << r.version << '\n'
        << "this side " << (r.host ? "green" : "red") << '\n'
        << "arena " << r.arena_number << '\n'
        << "start clock " << r.start_clock << '\n'
        << "desync frame " << r.desync_frame << '\n'
        << "green " << hex_of(r.host ? s.LocalInputs() : s.RemoteInputs()) << '\n'
        << "red " << hex_of(r.host ? s.RemoteInputs() : s.LocalInputs()) << '\n'
        << "map bytes " << r.map.size() << '\n'
        << r.map;
    return out.str();
}

std::string WriteDesyncRecord(const DesyncRecord& record, const std::string& directory, std::string* why) {
    if (!platform::make_directories(directory, why)) return "";
    const std::string text = DesyncRecordText(record);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // A name of its own, never a file or link already there (the directory may be /tmp,
    // which is everyone's).
    static int count = 0;
    const std::string stem = directory + "/desync-frame" + std::to_string(record.desync_frame) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = stem + std::to_string(count++) + ".txt";
        bool exists = false;
        // With keep, an existing path is left untouched and reported through exists, and the next
        // number is tried.
        if (platform::write_whole_file(path, bytes, platform::ExistingFile::keep, why, &exists,
                                       platform::FileReaders::owner)) {
            return path;
        }
        // Any other failure ends the search at once, its reason in why.
        if (!exists) return "";
    }
    return "";
}

}  // namespace netplay
