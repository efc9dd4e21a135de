// The replay file: its header, the changes, the checkpoints and the checksum, written by
// the recorder and read back strictly. The layout is written down in the man page (FILES).
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/byte_form.h"
#include "replay/replay.h"
#include "replay/replay_changes.h"

namespace replay {
namespace {

// The 16 bytes every file opens with; Decode compares them before anything else.
constexpr std::string_view kMagic = "Brakmoor replay\n";

}  // namespace

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320).
std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
    // Built once, on first use: the CRC of each byte value, so the loop below takes one lookup a
    // byte.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starts at all ones and is inverted at the end; an empty input gives 0.
    std::uint32_t crc = 0xffffffffu;
    for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

namespace {

using Writer = platform::ByteWriter;
using Reader = platform::ByteReader;

std::optional<Replay> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

// Only a non-empty run of visible ASCII, '!' to '~', so spaces and control bytes are refused.
bool PrintableVersion(std::span<const std::uint8_t> version) {
    if (version.empty()) return false;
    for (const std::uint8_t c : version) {
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

Recorder::Recorder(About about) : about_(std::move(about)) {}

// The limit test lets inputs_ reach kMaxFrames + 1, so Finish can tell a match that went over from
// one that stopped exactly at the limit. A hash is kept as the count reaches 60, 120, ..., which
// gives the count of checkpoints Decode demands.
void Recorder::Add(const FrameInput& input, const TMatch& after) {
    // Past the limit nothing more is kept; Finish then says why.
    if (inputs_.size() > kMaxFrames) return;
    inputs_.push_back(input);
    if (inputs_.size() % kCheckpointFrames == 0) checkpoints_.push_back(after.StateHash());
}

void Recorder::Add(const FrameInput& input, std::uint64_t after_hash) {
    if (inputs_.size() > kMaxFrames) return;
    inputs_.push_back(input);
    if (inputs_.size() % kCheckpointFrames == 0) checkpoints_.push_back(after_hash);
}

// Only ever shortens; the checkpoints are cut to those of whole seconds kept, so keeping 130
// frames leaves 2.
void Recorder::KeepFirst(std::uint32_t frames) {
    if (frames >= inputs_.size()) return;
    inputs_.resize(frames);
    checkpoints_.resize(frames / kCheckpointFrames);
}

// An over-long game version is cut to kMaxVersionBytes rather than refused; the changes are coded
// under the phase with the fewest off-schedule readings, and the whole file is encoded once here
// so a replay it gives always fits Decode's kMaxFileBytes.
std::optional<Replay> Recorder::Finish(End end, std::string* why) const {
    if (inputs_.empty()) return Refuse(why, "no frame was played");
    if (inputs_.size() > kMaxFrames) {
        return Refuse(why, std::string("the match lasted longer than a replay may (") + kMaxFramesText + ")");
    }
    if (about_.map.size() > kMaxMapBytes) {
        return Refuse(why, "its map is larger than a replay may hold (" + std::to_string(kMaxMapBytes) + " bytes)");
    }
    Replay replay;
    replay.about = about_;
    if (replay.about.game_version.size() > kMaxVersionBytes) replay.about.game_version.resize(kMaxVersionBytes);
    replay.end = end;
    replay.frames = static_cast<std::uint32_t>(inputs_.size());
    replay.first_clock = inputs_.front().clock;
    replay.phase = changes::BestPhase(inputs_);
    replay.changes = changes::Encode(inputs_, replay.phase);
    replay.checkpoints = checkpoints_;
    if (Encode(replay).size() > kMaxFileBytes) return Refuse(why, "the replay would be larger than a replay may be");
    return replay;
}

// Fields go in the order and widths Decode reads, each text or list after its length; the checksum
// covers every byte written before it and comes last.
std::vector<std::uint8_t> Encode(const Replay& replay) {
    Writer w;
    w.Bytes(kMagic);
    w.Unsigned(kFormatVersion, 2);
    w.Unsigned(replay.about.game_version.size(), 1);
    w.Bytes(replay.about.game_version);
    w.Unsigned(replay.about.map.size(), 4);
    w.Bytes(replay.about.map);
    // Who played red: 0 someone at this keyboard, 1 the computer, 2 the other machine.
    w.Unsigned(replay.about.computer ? 1 : replay.about.network ? 2 : 0, 1);
    w.Unsigned(replay.about.computer_level, 1);
    w.Unsigned(replay.about.seed, 8);
    w.Unsigned(static_cast<std::uint8_t>(replay.end), 1);
    w.Unsigned(replay.frames, 4);
    w.Unsigned(static_cast<std::uint32_t>(replay.first_clock), 4);
    w.Unsigned(replay.phase, 1);
    w.Unsigned(replay.changes.size(), 4);
    w.Bytes(replay.changes);
    w.Unsigned(replay.checkpoints.size(), 4);
    for (const std::uint64_t hash : replay.checkpoints) w.Unsigned(hash, 8);
    w.Unsigned(Checksum(w.out()), 4);
    return std::move(w.out());
}

// Checks in file order and stops at the first fault, so a cut-short file is reported as such
// before its checksum is looked at; only after the checksum passes are the changes walked through
// a FrameReader, and the match itself is never played.
std::optional<Replay> Decode(std::span<const std::uint8_t> bytes, std::string* why) {
    if (bytes.size() > kMaxFileBytes) {
        return Refuse(why, "it is larger than a replay may be (" + std::to_string(kMaxFileBytes) + " bytes)");
    }
    if (bytes.size() < kMagic.size() ||
        std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) {
        return Refuse(why, bytes.empty() ? "it is empty" : "it is not a Brakmoor replay");
    }
    // Reading starts after the magic, but the checksum is later taken over the whole span, magic
    // included.
    Reader r(bytes.subspan(kMagic.size()));
    const char* const cut_short = "it is cut short";
    std::uint16_t version = 0;
    if (!r.Number(version)) return Refuse(why, cut_short);
    // A newer format is refused by name; older nonzero ones read on, format 1 allowing only 0 or 1
    // below for who played red.
    if (version > kFormatVersion) {
        return Refuse(why, "it was made by a newer version of the game (replay format " + std::to_string(version) +
                               "; this one reads format " + std::to_string(kFormatVersion) + " and older)");
    }
    if (version == 0) return Refuse(why, "it is damaged (replay format 0)");

    Replay replay;
    std::uint8_t length8 = 0;
    std::span<const std::uint8_t> text;
    if (!r.Number(length8) || !r.Bytes(length8, text)) return Refuse(why, cut_short);
    // The length byte could say up to 255; more than kMaxVersionBytes is refused, as Finish never
    // writes one that long.
    if (length8 > kMaxVersionBytes || !PrintableVersion(text)) return Refuse(why, "it is damaged (its game version)");
    replay.about.game_version.assign(text.begin(), text.end());

    std::uint32_t length = 0;
    if (!r.Number(length)) return Refuse(why, cut_short);
    // Checked before the bytes are taken, so a huge claimed length gets its own reason rather than
    // cut short.
    if (length > kMaxMapBytes) {
        return Refuse(why, "its map is larger than a replay may hold (" + std::to_string(length) + " bytes; at most " +
                               std::to_string(kMaxMapBytes) + ")");
    }
    if (!r.Bytes(length, text)) return Refuse(why, cut_short);
    replay.about.map.assign(text.begin(), text.end());

    std::uint8_t computer = 0, level = 0, end = 0;
    if (!r.Number(computer) || !r.Number(level) || !r.Number(replay.about.seed) || !r.Number(end) ||
        !r.Number(replay.frames) || !r.Number(replay.first_clock) || !r.Number(replay.phase)) {
        return Refuse(why, cut_short);
    }
    const std::uint8_t most_players = version >= 2 ? 2 : 1;
    // Red's player is 0, 1 the computer or 2 the other machine; a level other than 0 goes only
    // with the computer, so a 2 in a format 1 file, or a level with no computer, is refused.
    if (computer > most_players || level > 2 || (computer != 1 && level != 0)) {
        return Refuse(why, "it is damaged (who played red)");
    }
    replay.about.computer = computer == 1;
    replay.about.network = computer == 2;
    replay.about.computer_level = level;
    if (end > 1) return Refuse(why, "it is damaged (how the match ended)");
    replay.end = static_cast<End>(end);
    // Finish never writes a match without frames, so one here is refused.
    if (replay.frames == 0) return Refuse(why, "it holds no frame");
    if (replay.frames > kMaxFrames) {
        return Refuse(why, std::string("it says its match lasted longer than a replay may (") + kMaxFramesText + ")");
    }
    if (replay.phase > 2) return Refuse(why, "it is damaged (its frame schedule)");

    if (!r.Number(length)) return Refuse(why, cut_short);
    if (!r.Bytes(length, text)) return Refuse(why, cut_short);
    replay.changes.assign(text.begin(), text.end());

    if (!r.Number(length)) return Refuse(why, cut_short);
    // Exactly one checkpoint per whole second: 130 frames need 2.
    if (length != replay.frames / kCheckpointFrames) return Refuse(why, "it is damaged (its count of checkpoints)");
    replay.checkpoints.resize(length);
    for (std::uint64_t& hash : replay.checkpoints) {
        if (!r.Number(hash)) return Refuse(why, cut_short);
    }
    std::uint32_t crc = 0;
    if (!r.Number(crc)) return Refuse(why, cut_short);
    // The checksum must be the last four bytes; anything after it is refused with its count.
    if (r.left() != 0) {
        return Refuse(why, "it has " + std::to_string(r.left()) + (r.left() == 1 ? " byte" : " bytes") + " after its end");
    }
    if (crc != Checksum(bytes.first(bytes.size() - 4))) return Refuse(why, "it is damaged (its checksum does not match)");

    // Every change must be one of the frames, and every byte of them used.
    FrameReader frames(replay);
    FrameInput input;
    std::string reason;
    // Next fails on a malformed record, one that repeats the keys or clock in force, or one past
    // the last frame.
    while (!frames.done()) {
        if (!frames.Next(input, &reason)) return Refuse(why, reason);
    }
    // Bytes after the record of the last frame are never read by Next; this catches them.
    if (!frames.used_up()) return Refuse(why, "its inputs go on past its last frame");
    return replay;
}

}  // namespace replay
