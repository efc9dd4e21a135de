// The byte form of the network messages: a type byte, then little-endian fields.
#include "netplay/packet.h"

#include <cassert>
#include <type_traits>

#include "platform/byte_form.h"

namespace netplay {

namespace {

// The first byte of each packet on the wire; both sides must use the same values. A byte that is
// none of these makes Decode refuse the packet, and zero is not a type.
enum Type : std::uint8_t { kHello = 1, kInputs = 2, kArena = 3, kAgain = 4, kLeave = 5, kHash = 6 };

// The fields in the platform's little-endian byte form, by their sizes.
class Writer : public platform::ByteWriter {
public:
    void U8(std::uint8_t v) { Unsigned(v, 1); }
    void U16(std::uint16_t v) { Unsigned(v, 2); }
    void U32(std::uint32_t v) { Unsigned(v, 4); }
    void U64(std::uint64_t v) { Unsigned(v, 8); }
    // A length prefix of `length_bytes` bytes, then the raw bytes with no terminator: Hello uses
    // one length byte, ArenaChoice four.
    void Text(const std::string& text, int length_bytes) {
        Unsigned(text.size(), length_bytes);
        Bytes(text);
    }
    // Take moves the buffer out, so each Writer serves one message.
    std::vector<std::uint8_t> Take() { return std::move(out()); }
};

// Reads fields off the front; a field that runs past the end is not read.
class Reader : public platform::ByteReader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : ByteReader({data, size}) {}
    bool U8(std::uint8_t& v) { return Number(v); }
    bool U16(std::uint16_t& v) { return Number(v); }
    bool U32(std::uint32_t& v) { return Number(v); }
    bool U64(std::uint64_t& v) { return Number(v); }
    template <typename Out>
    bool Bytes(std::size_t n, Out& out) {
        std::span<const std::uint8_t> bytes;
        if (!ByteReader::Bytes(n, bytes)) return false;
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
    // Lets Decode refuse a packet that has bytes left after its message.
    bool AtEnd() const { return left() == 0; }
};

bool Printable(const std::string& text) {
    for (const char c : text) {
        // Printable means space to tilde. Where char is signed, bytes above 0x7f are negative and
        // fail the first test, so they are refused too.
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

void Put(Writer& w, const Hello& m) {
    // The bound of 32 keeps the length inside the single byte that Text writes for it.
    assert(m.game_version.size() <= kMaxVersionText);
    w.U8(kHello);
    w.U32(m.magic);
    w.U16(m.protocol);
    w.Text(m.game_version, 1);
    w.U64(m.determinism_hash);
}
void Put(Writer& w, const Inputs& m) {
    assert(!m.samples.empty() && m.samples.size() <= kMaxInputsPerPacket);
    w.U8(kInputs);
    w.U16(m.match);
    w.U32(m.ack);
    w.U32(m.first_frame);
    // The signed advantage goes out as its byte pattern (-3 as 0xfd), and GetInputs casts it back
    // to signed.
    w.U8(static_cast<std::uint8_t>(m.advantage));
    // The count fits a byte because at most 120 samples are sent.
    w.U8(static_cast<std::uint8_t>(m.samples.size()));
    for (const std::uint8_t s : m.samples) w.U8(s);
}
void Put(Writer& w, const ArenaChoice& m) {
    assert(m.map.size() <= kMaxMapBytes);
    w.U8(kArena);
    w.U16(m.match);
    w.U8(m.arena_number);
    // The clock's bits go out unsigned, so a negative reading survives the trip and the cast at
    // the reading side restores it.
    w.U32(static_cast<std::uint32_t>(m.start_clock));
    w.Text(m.map, 4);
    w.U16(m.started.year);
    // Month through second go out as one byte each, in the same order GetArena reads them.
    for (const std::uint8_t v : {m.started.month, m.started.day, m.started.hour, m.started.minute, m.started.second}) {
        w.U8(v);
    }
}
void Put(Writer& w, const Again& m) {
    w.U8(kAgain);
    w.U16(m.match);
}
void Put(Writer& w, const Leave& m) {
    assert(m.frames <= kMaxFrame);
    w.U8(kLeave);
    w.U32(m.frames);
}
void Put(Writer& w, const StateHash& m) {
    w.U8(kHash);
    w.U16(m.match);
    w.U32(m.frame);
    w.U64(m.hash);
}

std::optional<Message> GetHello(Reader& r) {
    Hello m;
    std::uint8_t length = 0;
    // The checks run left to right and stop at the first failure, so a wrong magic ends decoding
    // before anything else is read. The protocol number is read but not compared, so a Hello of
    // another version still decodes.
    if (!r.U32(m.magic) || m.magic != kProtocolMagic || !r.U16(m.protocol) || !r.U8(length) ||
        length > kMaxVersionText || !r.Bytes(length, m.game_version) || !Printable(m.game_version) ||
        !r.U64(m.determinism_hash)) {
        return std::nullopt;
    }
    return m;
}
std::optional<Message> GetInputs(Reader& r) {
    Inputs m;
    std::uint8_t advantage = 0;
    std::uint8_t count = 0;
    if (!r.U16(m.match) || !r.U32(m.ack) || !r.U32(m.first_frame) || !r.U8(advantage) ||
        !r.U8(count) || count == 0 || count > kMaxInputsPerPacket || !r.Bytes(count, m.samples)) {
        return std::nullopt;
    }
    // Subtracting from kMaxFrame rather than adding to first_frame cannot overflow: with 120
    // samples, any first_frame above 0x7fffff87 is refused.
    if (m.ack > kMaxFrame || m.first_frame > kMaxFrame - count) return std::nullopt;
    for (const std::uint8_t s : m.samples) {
        // Each sample may use only its low four bits.
        if (s > 0x0f) return std::nullopt;
    }
    m.advantage = static_cast<std::int8_t>(advantage);
    return m;
}
std::optional<Message> GetArena(Reader& r) {
    ArenaChoice m;
    std::uint32_t clock = 0;
    std::uint32_t length = 0;
    if (!r.U16(m.match) || !r.U8(m.arena_number) || m.arena_number < 1 || m.arena_number > 3 ||
        !r.U32(clock) || !r.U32(length) || length > kMaxMapBytes || !r.Bytes(length, m.map)) {
        return std::nullopt;
    }
    m.start_clock = static_cast<std::int32_t>(clock);
    WallTime& t = m.started;
    if (!r.U16(t.year) || !r.U8(t.month) || !r.U8(t.day) || !r.U8(t.hour) || !r.U8(t.minute) || !r.U8(t.second) ||
        t.month > 12 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60) {
        return std::nullopt;
    }
    return m;
}
std::optional<Message> GetLeave(Reader& r) {
    Leave m;
    if (!r.U32(m.frames) || m.frames > kMaxFrame) return std::nullopt;
    return m;
}
std::optional<Message> GetAgain(Reader& r) {
    Again m;
    if (!r.U16(m.match)) return std::nullopt;
    return m;
}
std::optional<Message> GetHash(Reader& r) {
    StateHash m;
    if (!r.U16(m.match) || !r.U32(m.frame) || m.frame > kMaxFrame || !r.U64(m.hash)) return std::nullopt;
    return m;
}

}  // namespace

std::vector<std::uint8_t> Encode(const Message& message) {
    Writer w;
    // The variant's held alternative picks the Put overload, which writes its own type byte first.
    std::visit([&w](const auto& m) { Put(w, m); }, message);
    return w.Take();
}

std::optional<Message> Decode(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    std::uint8_t type = 0;
    // An empty packet has no type byte and is refused.
    if (!r.U8(type)) return std::nullopt;
    std::optional<Message> m;
    switch (type) {
    case kHello: m = GetHello(r); break;
    case kInputs: m = GetInputs(r); break;
    case kArena: m = GetArena(r); break;
    case kAgain: m = GetAgain(r); break;
    case kLeave: m = GetLeave(r); break;
    case kHash: m = GetHash(r); break;
    default: return std::nullopt;
    }
    // Exactly one message: trailing bytes make the whole packet suspect.
    if (!m || !r.AtEnd()) return std::nullopt;
    return m;
}

}  // namespace netplay
