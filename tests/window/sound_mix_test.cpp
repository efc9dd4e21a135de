// The mix the real backend makes, heard through OpenAL Soft's wave driver in 32-bit float,
// which keeps whatever goes above full scale: the loudest overlaps the game can make stay at
// or below -1 dBTP with OpenAL Soft's output limiter and without it; a sound is panned 13 dB
// apart at the display's edges and about 9 dB at the tanks' starts, equally loud everywhere;
// a sound that takes a busy voice fades the old one out without a step; the sting is never
// cut. Each case runs tests/window/sound_mix_program with a timetable and reads its file.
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
#include <optional>
#include <string>
#include <vector>

#include "true_peak.h"
#include "wave_file.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;

class SoundMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brakmoor-mix-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Plays `events` (see sound_mix_program) and returns what the wave driver wrote.
    wavefile::Stereo Play(const std::string& events, bool limiter_off = false) {
        const std::string wav = dir_ + "/mix.wav", conf = dir_ + "/alsoft.conf";
        std::ofstream(conf) << "[general]\nfrequency = 48000\nchannels = stereo\nsample-type = float32\n"
                            << (limiter_off ? "output-limiter = false\n" : "") << "drivers = wave\n[wave]\nfile = "
                            << wav << "\n";
        fs::remove(wav);
        const std::string command = "ALSOFT_CONF='" + conf + "' '" SOUND_MIX_PROGRAM "' " + events +
                                    " 2>'" + dir_ + "/stderr'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream err(dir_ + "/stderr");
        const std::string stderr_text{std::istreambuf_iterator<char>(err), {}};
        EXPECT_EQ(stderr_text, "");
        std::optional<wavefile::Stereo> heard = wavefile::read(wav);
        EXPECT_TRUE(heard.has_value()) << "no float stereo WAV from the wave driver";
        if (!heard) return {};
        EXPECT_EQ(heard->rate, kRate);
        return *heard;
    }

    std::string dir_;
};

// What the issue measured before the mix was lowered, and the loudest set of eight the rules
// allow (both explosions, the sting, two shots, three pings), all at the right edge, where
// one channel gets most of each sound.
TEST_F(SoundMixTest, TheLoudestOverlapsStayAtOrBelowMinusOneDbTruePeak) {
    struct Case {
        const char* name;
        std::string events;
        bool limiter_off;
    };
    const std::string loudest =
        "0:explosion@800 0:explosion@800 0:game_over@800 0:shot@800 0:shot@800 0:bounce@800 0:bounce@800 "
        "0:bounce@800";
    const Case cases[] = {
        {"two shots, an explosion and a ping", "0:shot@800 0:shot@800 0:explosion@800 0:bounce@800", true},
        {"a ping, two frames later two shots and two explosions",
         "0:bounce@800 33:shot@800 33:shot@800 33:explosion@800 33:explosion@800", true},
        {"the loudest eight, without the limiter", loudest, true},
        {"the loudest eight, with the limiter the game asks for", loudest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wavefile::Stereo heard = Play(c.events, c.limiter_off);
        ASSERT_FALSE(heard.left.empty());
        const double left = truepeak::decibels(truepeak::of(heard.left));
        const double right = truepeak::decibels(truepeak::of(heard.right));
        std::printf("%s: true peak left %.1f dBTP, right %.1f dBTP\n", c.name, left, right);
        EXPECT_LE(right, -1.0);
        EXPECT_LE(left, -1.0);
        EXPECT_GT(right, -20.0) << "hardly heard";
    }
}

// A sound's level in each channel: root mean square over `count` samples from `from`.
double rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The first sample from `from` on where either channel rises above -60 dB; npos when none.
std::size_t onset(const wavefile::Stereo& w, std::size_t from) {
    for (std::size_t i = from; i < w.left.size(); ++i) {
        if (std::abs(w.left[i]) > 1e-3f || std::abs(w.right[i]) > 1e-3f) return i;
    }
    return std::string::npos;
}

// A shot at each edge, each start and the middle, one after another: the channels' levels
// apart by the figures below (written out, not taken from the backend), the sum of their
// powers the same everywhere.
TEST_F(SoundMixTest, AShotIsPannedGentlyAndEquallyLoudAcrossTheDisplay) {
    struct Place {
        int x;
        double left_over_right_db;  // the louder side's lead, within half a dB
    };
    const Place places[] = {{0, 13.0}, {100, 8.5}, {400, 0.0}, {700, -8.5}, {800, -13.0}};
    std::string events;
    for (std::size_t k = 0; k < std::size(places); ++k) {
        events += std::to_string(500 * k) + ":shot@" + std::to_string(places[k].x) + " ";
    }
    const wavefile::Stereo heard = Play(events);
    ASSERT_FALSE(heard.left.empty());
    const std::size_t shot = kRate * 3 / 10;
    std::size_t at = 0;
    double centre_power_db = 0.0;
    std::vector<double> powers;
    for (const Place& p : places) {
        SCOPED_TRACE("x = " + std::to_string(p.x));
        at = onset(heard, at);
        ASSERT_NE(at, std::string::npos) << "the shot was never heard";
        const double left = rms(heard.left, at, shot), right = rms(heard.right, at, shot);
        const double apart = 20.0 * std::log10(left / right);
        const double power = 10.0 * std::log10(left * left + right * right);
        std::printf("shot at x = %d: left %.4f, right %.4f, %.2f dB apart, %.2f dB in all\n", p.x, left, right,
                    apart, power);
        EXPECT_NEAR(apart, p.left_over_right_db, 0.5);
        powers.push_back(power);
        if (p.x == 400) centre_power_db = power;
        at += shot + kRate / 10;  // past this shot's end into the silence before the next
    }
    for (const double power : powers) EXPECT_NEAR(power, centre_power_db, 0.2);
}

// The second difference of a channel: a step or a corner in the wave stands out in it far
// above anything the smooth tones of 440 and 550 Hz make.
double largest_bend(const std::vector<float>& s) {
    double most = 0.0;
    for (std::size_t i = 2; i < s.size(); ++i) most = std::max(most, std::abs(double(s[i]) - 2.0 * s[i - 1] + s[i - 2]));
    return most;
}

// The amplitude of `hz` in `count` samples of `s` from `from` (a whole number of its
// cycles, so the other tone, also whole there, adds nothing).
double amplitude_at(const std::vector<float>& s, std::size_t from, std::size_t count, double hz) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < count && from + i < s.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += s[from + i] * std::cos(phase);
        im += s[from + i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}

// Eight steady tones fill every voice; the minor one (440 Hz) is on the left, the others
// (550 Hz) on the right. A ninth takes the minor one's voice: that tone must fade, not stop.
// A stop leaves a step, or at least a corner, of about 0.13 x (2 pi 440 / 48000) = 0.008 or
// more in the left channel; the tones themselves bend by about 0.0016 at most.
TEST_F(SoundMixTest, ATakenVoiceFadesOutWithoutAStep) {
    std::string events = "0:tone_minor@0";
    for (int k = 0; k < 7; ++k) events += " 0:tone_normal@800";
    const wavefile::Stereo taken = Play(events + " 300:tone_normal@800");
    ASSERT_FALSE(taken.left.empty());
    const double bend = largest_bend(taken.left);
    std::printf("largest bend in the left channel: %.5f\n", bend);
    EXPECT_LT(bend, 0.003);
    // And the minor tone did go, well before its own end.
    const std::size_t start = onset(taken, 0);
    ASSERT_NE(start, std::string::npos);
    const double before = amplitude_at(taken.left, start + kRate / 10, kRate / 10, 440.0);
    const double after = amplitude_at(taken.left, start + kRate / 2, kRate / 10, 440.0);
    std::printf("the minor tone in the left channel: %.4f before, %.4f after\n", before, after);
    EXPECT_GT(before, 0.1);
    EXPECT_LT(after, 0.05 * before);
}

// The sting first, then seven pings fill the voices, then three more pings: each takes a
// ping's voice, never the sting's, which plays on alone after the pings (0.18 s) are gone.
TEST_F(SoundMixTest, PingsNeverCutTheSting) {
    std::string events = "0:game_over@400";
    for (int k = 0; k < 7; ++k) events += " 10:bounce@0";
    for (int k = 0; k < 3; ++k) events += " 100:bounce@800";
    const wavefile::Stereo heard = Play(events);
    ASSERT_FALSE(heard.left.empty());
    const std::size_t start = onset(heard, 0);
    ASSERT_NE(start, std::string::npos);
    // From 0.5 s to 1 s after the start only the sting can sound; its last note rings there.
    const double late = rms(heard.left, start + kRate / 2, kRate / 2);
    std::printf("sting level 0.5 s to 1 s in: %.5f\n", late);
    EXPECT_GT(late, 0.003) << "the sting was cut";
}

}  // namespace
