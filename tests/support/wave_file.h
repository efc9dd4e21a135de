// Reading the stereo WAV files OpenAL Soft's wave driver writes, in 16-bit or 32-bit float
// samples, for the tests that hear the real backend.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace wavefile {

struct Stereo {
    int rate = 0;
    std::vector<float> left, right;  // full scale is 1
};

inline std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline int le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Reads the samples; a data chunk whose length was never filled in (the program did not
// close the device) runs to the end of the file. Nothing for another layout.
inline std::optional<Stereo> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return std::nullopt;
    Stereo wav;
    int channels = 0, bits = 0;
    bool is_float = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const unsigned char* chunk = b.data() + at;
        std::size_t length = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            int tag = le16(chunk + 8);
            channels = le16(chunk + 10);
            wav.rate = static_cast<int>(le32(chunk + 12));
            bits = le16(chunk + 22);
            // WAVE_FORMAT_EXTENSIBLE names the sample type in its sub-format.
            if (tag == 0xfffe && length >= 40) tag = le16(chunk + 8 + 24);
            is_float = tag == 3;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (channels != 2 || !((bits == 16 && !is_float) || (bits == 32 && is_float))) return std::nullopt;
            if (length == 0 || at + 8 + length > b.size()) length = b.size() - at - 8;
            const std::size_t frame = bits / 4;  // two samples
            for (std::size_t i = 0; i + frame <= length; i += frame) {
                const unsigned char* s = chunk + 8 + i;
                if (is_float) {
                    float l, r;
                    std::memcpy(&l, s, 4);
                    std::memcpy(&r, s + 4, 4);
                    wav.left.push_back(l);
                    wav.right.push_back(r);
                } else {
                    wav.left.push_back(static_cast<std::int16_t>(le16(s)) / 32768.0f);
                    wav.right.push_back(static_cast<std::int16_t>(le16(s + 2)) / 32768.0f);
                }
            }
            return wav;
        }
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

}  // namespace wavefile
