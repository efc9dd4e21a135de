// The committed sounds: what tools/make_sounds makes today, embedded and registered as
// they are, and each one short, quiet and starting and ending at silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/embedded_images.h"
#include "image_test_support.h"
#include "platform/sound.h"

namespace {

namespace fs = std::filesystem;
using assets_test::read_committed;

platform::SoundRef decode(const std::vector<std::uint8_t>& bytes) {
    return platform::decode_wav(bytes.data(), bytes.size());
}

struct SoundRule {
    const char* name;
    double shortest_s, longest_s;
};
// The explosion lasts as long as its picture (two seconds); the others are short.
constexpr SoundRule kSounds[] = {
    {"shot.wav", 0.1, 0.5},
    {"bounce.wav", 0.05, 0.3},
    {"explosion.wav", 1.8, 2.2},
    {"game_over.wav", 0.5, 1.5},
};

TEST(SoundFiles, AreShortQuietAndFadeInAndOut) {
    for (const SoundRule& rule : kSounds) {
        SCOPED_TRACE(rule.name);
        const platform::SoundRef clip = decode(read_committed(rule.name));
        ASSERT_TRUE(clip) << "not mono 16-bit PCM";
        // The rate OpenAL Soft mixes at: a clip at another rate is resampled, and the
        // linear resampler leaves images of its tones up to 20 kHz.
        EXPECT_EQ(clip->rate, 48000);
        const std::vector<std::int16_t>& s = clip->samples;
        const double seconds = static_cast<double>(s.size()) / clip->rate;
        EXPECT_GE(seconds, rule.shortest_s);
        EXPECT_LE(seconds, rule.longest_s);
        int peak = 0;
        for (const std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // Heard, but never above half of full scale: sounds overlap in a match.
        EXPECT_GT(peak, 32768 / 10);
        EXPECT_LE(peak, 32768 / 2);
        // From silence and back to it: the first and last samples are 0 and the last 5 ms
        // are below -50 dB, so neither end clicks.
        EXPECT_EQ(s.front(), 0);
        EXPECT_EQ(s.back(), 0);
        const auto tail = static_cast<std::size_t>(clip->rate / 200);
        for (std::size_t i = s.size() - tail; i < s.size(); ++i) ASSERT_LT(std::abs(static_cast<int>(s[i])), 104) << i;
    }
}

TEST(SoundFiles, AreEmbeddedAndRegisteredAsCommitted) {
    const auto& sounds = assets::embedded_sounds();
    ASSERT_EQ(sounds.size(), std::size(kSounds));
    register_embedded_sounds();
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(kSounds[i].name);
        EXPECT_EQ(std::string(sounds[i].name), kSounds[i].name);
        const std::vector<std::uint8_t> file = read_committed(kSounds[i].name);
        EXPECT_TRUE(std::vector<std::uint8_t>(sounds[i].data, sounds[i].data + sounds[i].size) == file);
        const platform::SoundRef loaded = platform::load_sound(std::string("incbin::") + kSounds[i].name);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->samples, decode(file)->samples);
    }
}

// A change to the generator that was not followed by a fresh run (and commit) of its
// output fails here.
TEST(SoundFiles, AreWhatTheGeneratorMakes) {
    std::string pattern = (fs::temp_directory_path() / "brakmoor-sounds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string command = std::string("'") + BRAKMOOR_MAKE_SOUNDS + "' '" + dir.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const SoundRule& rule : kSounds) {
        SCOPED_TRACE(rule.name);
        std::ifstream in(dir / rule.name, std::ios::binary);
        const platform::SoundRef fresh = decode({std::istreambuf_iterator<char>(in), {}});
        const platform::SoundRef committed = decode(read_committed(rule.name));
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(committed);
        EXPECT_EQ(fresh->rate, committed->rate);
        ASSERT_EQ(fresh->samples.size(), committed->samples.size()) << "regenerate with make_sounds";
        // Another maths library may round a sample the other way.
        int most = 0;
        for (std::size_t i = 0; i < fresh->samples.size(); ++i) {
            most = std::max(most, std::abs(fresh->samples[i] - committed->samples[i]));
        }
        EXPECT_LE(most, 1) << "regenerate with make_sounds";
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
