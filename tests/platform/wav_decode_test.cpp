// Decoding WAV bytes into sound clips, and loading clips by path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless_control.h"
#include "platform/sound.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends only the tag's characters, with no terminator or length; every chunk id used here is
// four characters long.
void put(Bytes& b, const std::string& tag) { b.insert(b.end(), tag.begin(), tag.end()); }
// Writes the low 16 bits of v little-endian, so a negative sample such as -1000 goes out as its
// two's-complement bytes 0x18, 0xFC.
void put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
// Low half first, then high half, which gives a little-endian 32-bit value.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<int>(v & 0xffff));
    put16(b, static_cast<int>(v >> 16));
}

// A WAV file written chunk by chunk, so a case can bend any part of it.
struct WavBytes {
    // The defaults describe whole mono 16-bit PCM (format 1) at 22050 Hz, the one shape the
    // decoder accepts.
    int format = 1, channels = 1, rate = 22050, bits = 16;
    std::vector<int> samples = {0, 1000, -1000, 32767, -32768, 0};
    Bytes extra_chunk;           // placed between the format and the data
    bool data_first = false;     // the data chunk before the format chunk
    int data_length_delta = 0;   // added to the data chunk's stated length
    std::size_t cut = 0;         // bytes dropped from the end

    // The fmt chunk always states a length of 16; for the defaults the byte rate is 22050 * 1 * 16
    // / 8 = 44100 and the block align is 2.
    Bytes build() const {
        Bytes fmt, data, body;
        put(fmt, "fmt ");
        put32(fmt, 16);
        put16(fmt, format);
        put16(fmt, channels);
        put32(fmt, static_cast<std::uint32_t>(rate));
        put32(fmt, static_cast<std::uint32_t>(rate * channels * bits / 8));
        put16(fmt, channels * bits / 8);
        put16(fmt, bits);
        put(data, "data");
        // The stated length counts two bytes per sample whatever `bits` says, plus the delta: six
        // samples give 12.
        put32(data, static_cast<std::uint32_t>(static_cast<int>(samples.size()) * 2 + data_length_delta));
        for (const int s : samples) put16(data, s);
        put(body, "WAVE");
        // With data_first the extra chunk is left out, and the format chunk comes after the data.
        for (const Bytes* part : data_first ? std::vector<const Bytes*>{&data, &fmt}
                                            : std::vector<const Bytes*>{&fmt, &extra_chunk, &data}) {
            body.insert(body.end(), part->begin(), part->end());
        }
        Bytes file;
        put(file, "RIFF");
        // The RIFF size counts everything after its own 8-byte header: "WAVE" 4 + fmt 24 + data 20
        // = 48 for the defaults.
        put32(file, static_cast<std::uint32_t>(body.size()));
        file.insert(file.end(), body.begin(), body.end());
        // The cut happens after the sizes were written, so the stated lengths then exceed the
        // bytes present.
        file.resize(file.size() - cut);
        return file;
    }
};

platform::SoundRef decode(const Bytes& b) { return platform::decode_wav(b.data(), b.size()); }

TEST(DecodeWav, MonoSixteenBitGivesItsSamplesAndRate) {
    const platform::SoundRef clip = decode(WavBytes{}.build());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->rate, 22050);
    EXPECT_EQ(clip->samples, (std::vector<std::int16_t>{0, 1000, -1000, 32767, -32768, 0}));
}

// A chunk the decoder does not know is stepped over, an odd-length one with its pad byte.
TEST(DecodeWav, UnknownChunksAreSkipped) {
    // A length of 3 followed by four bytes: the decoder must step over 'abc' and its pad byte to
    // reach the data chunk.
    WavBytes w;
    put(w.extra_chunk, "LIST");
    put32(w.extra_chunk, 3);
    w.extra_chunk.insert(w.extra_chunk.end(), {'a', 'b', 'c', 0});
    const platform::SoundRef clip = decode(w.build());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples.size(), 6u);
}

TEST(DecodeWav, AnythingButWholeMonoSixteenBitPcmGivesNull) {
    struct Case {
        const char* name;
        WavBytes wav;
    };
    std::vector<Case> cases;
    cases.push_back({"stereo", WavBytes{}});
    cases.back().wav.channels = 2;
    cases.push_back({"8-bit", WavBytes{}});
    cases.back().wav.bits = 8;
    cases.push_back({"float", WavBytes{}});
    cases.back().wav.format = 3;
    cases.push_back({"rate 0", WavBytes{}});
    cases.back().wav.rate = 0;
    cases.push_back({"no samples", WavBytes{}});
    cases.back().wav.samples.clear();
    cases.push_back({"data before format", WavBytes{}});
    cases.back().wav.data_first = true;
    // The data chunk claims 14 bytes while only 12 follow.
    cases.push_back({"data longer than the file", WavBytes{}});
    cases.back().wav.data_length_delta = 2;
    cases.push_back({"cut off in the data", WavBytes{}});
    cases.back().wav.cut = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode(c.wav.build()));
    }
    const Bytes wav = WavBytes{}.build();
    // 12 bytes of RIFF header, 24 of fmt and 8 of data header make 44, so every shorter prefix
    // stops before any sample.
    for (std::size_t n = 0; n < 44; ++n) EXPECT_FALSE(decode(Bytes(wav.begin(), wav.begin() + n))) << n;
    EXPECT_FALSE(platform::decode_wav(nullptr, 0));
    Bytes not_wav = wav;
    // Byte 8 is the first letter of "WAVE", so the form type no longer matches.
    not_wav[8] = 'X';
    EXPECT_FALSE(decode(not_wav));
}

TEST(LoadSound, ReadsAnEmbeddedClipUnderItsPathAndGivesNullForWhatDoesNotLoad) {
    // Static, so the registered pointers stay valid for the rest of the run.
    static const Bytes wav = WavBytes{}.build();
    static const Bytes junk = {'R', 'I', 'F', 'F'};
    platform::register_embedded_file("wav_decode_test.wav", wav.data(), static_cast<int>(wav.size()));
    platform::register_embedded_file("wav_decode_test_junk.wav", junk.data(), static_cast<int>(junk.size()));
    const platform::SoundRef clip = platform::load_sound("incbin::wav_decode_test.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "incbin::wav_decode_test.wav");
    EXPECT_EQ(clip->samples.size(), 6u);
    EXPECT_FALSE(platform::load_sound("incbin::wav_decode_test_junk.wav"));
    EXPECT_FALSE(platform::load_sound("incbin::never_registered.wav"));
    // A null clip is played as nothing.
    platform::headless::reset();
    platform::play_sound(nullptr, 100);
    // Only the real clip is recorded, with its name, the 100 passed in and a third value of 0.
    platform::play_sound(clip, 100);
    EXPECT_EQ(platform::headless::sounds_played(),
              (std::vector<platform::headless::SoundPlayed>{{"incbin::wav_decode_test.wav", 100, 0}}));
}

}  // namespace
