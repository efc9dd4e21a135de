// Sound clips: decoding WAV bytes and loading a clip from a path.
#include <cstring>

#include "platform/common/backend.h"
#include "platform/common/whole_file.h"
#include "platform/sound.h"

namespace platform {
namespace {

// Far above the game's longest clip (two seconds); a bigger file is refused unread.
constexpr std::size_t kMaxSoundFileBytes = 16u << 20;

// The top byte is widened to unsigned before its shift, so a byte of 0x80 or more does not shift
// into an int's sign bit.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Accepts only mono 16-bit PCM at 1 to 192000 Hz, and returns null for anything else.
SoundRef decode_wav(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0) {
        return nullptr;
    }
    bool format_ok = false;
    int rate = 0;
    // Chunks follow one another, each padded to an even length; the format comes first.
    for (std::size_t at = 12; size - at >= 8;) {
        const std::uint8_t* chunk = data + at;
        const std::uint32_t length = le32(chunk + 4);
        // Compared against the bytes left, not `at + 8 + length`, so a huge length cannot overflow
        // the sum.
        if (length > size - at - 8) return nullptr;  // cut off
        const std::uint8_t* body = chunk + 8;
        // A later valid "fmt " chunk replaces an earlier one.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            const int tag = le16(body), channels = le16(body + 2), bits = le16(body + 14);
            rate = static_cast<int>(le32(body + 4));
            format_ok = tag == 1 && channels == 1 && bits == 16 && rate > 0 && rate <= 192000;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_ok || length < 2) return nullptr;
            auto clip = std::make_shared<SoundClip>();
            clip->rate = rate;
            // An odd length drops its last byte: 7 gives 3 samples.
            clip->samples.resize(length / 2);
            for (std::size_t i = 0; i < clip->samples.size(); ++i) {
                clip->samples[i] = static_cast<std::int16_t>(le16(body + 2 * i));
            }
            return clip;
        }
        // Length 7 plus its pad byte advances 16 bytes.
        at += 8 + static_cast<std::size_t>(length) + (length & 1u);
        if (at > size) break;
    }
    return nullptr;
}

SoundRef load_sound(const std::string& path, SoundImportance importance, float gain) {
    backend::open_sound_device();
    // Fewer than 12 bytes, whatever the reason, decode to null.
    const std::vector<std::uint8_t> bytes = read_whole_file(path, kMaxSoundFileBytes);
    SoundRef clip = decode_wav(bytes.data(), bytes.size());
    if (clip) {
        clip->name = path;
        clip->importance = importance;
        clip->gain = gain;
        backend::make_ready(*clip);
    }
    return clip;
}

}  // namespace platform
