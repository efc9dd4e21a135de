// The committed sounds: what tools/make_sounds makes today, embedded and registered as
// they are; each one short and starting and ending at silence, the engine a loop without a
// seam; and each with the character a player listens for (a shot with a body in the low
// mids, a ricochet that is no pure tone, an explosion that blasts before it rumbles).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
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
// The explosion lasts as long as its picture (two seconds); the others are short. The
// engine's loop is a second long.
constexpr SoundRule kSounds[] = {
    {"shot1.wav", 0.1, 0.5},      {"shot2.wav", 0.1, 0.5},      {"shot3.wav", 0.1, 0.5},
    {"bounce1.wav", 0.05, 0.4},   {"bounce2.wav", 0.05, 0.4},   {"bounce3.wav", 0.05, 0.4},
    {"explosion1.wav", 1.8, 2.2}, {"explosion2.wav", 1.8, 2.2}, {"explosion3.wav", 1.8, 2.2},
    {"game_over.wav", 0.5, 1.5},  {"engine.wav", 0.5, 2.0},
};
constexpr const char* kLoop = "engine.wav";

std::vector<double> as_unit(const platform::SoundClip& clip) {
    std::vector<double> s;
    for (const std::int16_t v : clip.samples) s.push_back(v / 32768.0);
    return s;
}

double energy(const std::vector<double>& s, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) sum += s[i] * s[i];
    return sum;
}

// The share of the energy of `count` samples from `from` that lies between `low_hz` and
// `high_hz`, by the discrete Fourier transform's bins (Parseval: the bins of both halves of
// the spectrum add up to `count` times the energy).
double band_share(const std::vector<double>& s, std::size_t from, std::size_t count, double low_hz,
                  double high_hz, int rate = 48000) {
    const double bin_hz = static_cast<double>(rate) / static_cast<double>(count);
    double band = 0.0;
    for (auto k = static_cast<std::size_t>(std::ceil(low_hz / bin_hz)); static_cast<double>(k) * bin_hz <= high_hz; ++k) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(k * i) / static_cast<double>(count);
            re += s[from + i] * std::cos(phase);
            im -= s[from + i] * std::sin(phase);
        }
        band += 2.0 * (re * re + im * im);
    }
    return band / (static_cast<double>(count) * energy(s, from, count));
}

// The largest share of the energy in any one bin of `count` samples from `from`: near 1
// for a pure tone, near 0 for noise.
double strongest_bin_share(const std::vector<double>& s, std::size_t from, std::size_t count) {
    double most = 0.0;
    for (std::size_t k = 1; k < count / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(k * i) / static_cast<double>(count);
            re += s[from + i] * std::cos(phase);
            im -= s[from + i] * std::sin(phase);
        }
        most = std::max(most, 2.0 * (re * re + im * im));
    }
    return most / (static_cast<double>(count) * energy(s, from, count));
}

TEST(SoundFiles, AreShortAndFadeInAndOutOrLoopWithoutASeam) {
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
        // Heard, and never at full scale: the mix sets how loud each plays.
        EXPECT_GT(peak, 32768 / 10);
        EXPECT_LE(peak, 32768 * 95 / 100);
        if (std::string(rule.name) == kLoop) {
            // The loop's end runs on into its start: the step and the bend across the seam
            // are no bigger than the largest inside the loop.
            int step = 0, bend = 0;
            for (std::size_t i = 2; i < s.size(); ++i) {
                step = std::max(step, std::abs(s[i] - s[i - 1]));
                bend = std::max(bend, std::abs(s[i] - 2 * s[i - 1] + s[i - 2]));
            }
            const std::size_t n = s.size();
            EXPECT_LE(std::abs(s[0] - s[n - 1]), step);
            EXPECT_LE(std::abs(s[0] - 2 * s[n - 1] + s[n - 2]), bend);
            EXPECT_LE(std::abs(s[1] - 2 * s[0] + s[n - 1]), bend);
            continue;
        }
        // From silence and back to it: the first and last samples are 0 and the last 5 ms
        // are below -50 dB, so neither end clicks.
        EXPECT_EQ(s.front(), 0);
        EXPECT_EQ(s.back(), 0);
        const auto tail = static_cast<std::size_t>(clip->rate / 200);
        for (std::size_t i = s.size() - tail; i < s.size(); ++i) ASSERT_LT(std::abs(static_cast<int>(s[i])), 104) << i;
    }
}

// What was heard wrong before: a shot of thump and hiss with nothing between 300 Hz and
// 1 kHz, a ping of two pure tones, an explosion with no blast, and one take of each.
TEST(SoundFiles, HaveWeightAndTakesOfTheirOwn) {
    constexpr std::size_t kMs = 48;  // samples a millisecond
    for (int take = 1; take <= 3; ++take) {
        SCOPED_TRACE("take " + std::to_string(take));
        const std::string n = std::to_string(take);
        const platform::SoundRef shot = decode(read_committed("shot" + n + ".wav"));
        const platform::SoundRef bounce = decode(read_committed("bounce" + n + ".wav"));
        const platform::SoundRef explosion = decode(read_committed("explosion" + n + ".wav"));
        ASSERT_TRUE(shot && bounce && explosion);

        // The shot's first 100 ms: a body in the low mids, and a crack above 2 kHz.
        const std::vector<double> s = as_unit(*shot);
        const double mids = band_share(s, 0, 100 * kMs, 300.0, 1000.0);
        const double crack = band_share(s, 0, 10 * kMs, 2000.0, 20000.0);
        std::printf("shot%d: %.2f of 100 ms in 300 Hz-1 kHz, %.2f of 10 ms above 2 kHz\n", take, mids, crack);
        EXPECT_GT(mids, 0.2);
        EXPECT_GT(crack, 0.2);

        // The ricochet: no pure tone holds much of it, and it is bright.
        const std::vector<double> b = as_unit(*bounce);
        const double tone = strongest_bin_share(b, 0, 100 * kMs);
        const double bright = band_share(b, 0, 100 * kMs, 1000.0, 20000.0);
        std::printf("bounce%d: strongest bin %.2f, %.2f above 1 kHz\n", take, tone, bright);
        EXPECT_LT(tone, 0.2);
        EXPECT_GT(bright, 0.6);

        // The explosion: a blast within its first 50 ms, far louder and brighter than the
        // rumble after 300 ms, which is dark.
        const std::vector<double> e = as_unit(*explosion);
        const double blast = energy(e, 0, 50 * kMs) / 50.0, rumble = energy(e, 300 * kMs, 500 * kMs) / 500.0;
        const double blast_bright = band_share(e, 0, 50 * kMs, 2000.0, 20000.0);
        const double rumble_dark = band_share(e, 300 * kMs, 100 * kMs, 0.0, 500.0);
        std::printf("explosion%d: blast %.1f dB over the rumble, %.2f of it above 2 kHz, rumble %.2f below 500 Hz\n",
                    take, 10.0 * std::log10(blast / rumble), blast_bright, rumble_dark);
        EXPECT_GT(blast, 4.0 * rumble);
        EXPECT_GT(blast_bright, 0.2);
        EXPECT_GT(rumble_dark, 0.6);
    }
    // Takes of one sound are different sounds, not copies: their first 100 ms correlate
    // far below 1.
    for (const char* sound : {"shot", "bounce", "explosion"}) {
        for (int a = 1; a <= 3; ++a) {
            for (int b = a + 1; b <= 3; ++b) {
                SCOPED_TRACE(std::string(sound) + " takes " + std::to_string(a) + " and " + std::to_string(b));
                const std::vector<double> x = as_unit(*decode(read_committed(sound + std::to_string(a) + ".wav")));
                const std::vector<double> y = as_unit(*decode(read_committed(sound + std::to_string(b) + ".wav")));
                double xy = 0.0;
                for (std::size_t i = 0; i < 100 * kMs; ++i) xy += x[i] * y[i];
                const double r = xy / std::sqrt(energy(x, 0, 100 * kMs) * energy(y, 0, 100 * kMs));
                EXPECT_LT(r, 0.8);
            }
        }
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
