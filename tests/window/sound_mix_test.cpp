// The mix the real backend makes, heard through OpenAL Soft's wave driver in 32-bit float,
// which keeps whatever goes above full scale: the loudest overlaps the game can make stay at
// or below -1 dBTP with OpenAL Soft's output limiter and without it; an explosion is well
// louder than a shot; a sound is panned 13 dB apart at the display's edges and about 9 dB at
// the tanks' starts, equally loud everywhere; a sound that takes a busy voice fades the old
// one out without a step, over milliseconds whatever the device's period; an engine fades
// in and out and stays under everything else; muting pauses the device; the sting is never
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

#include "loudness.h"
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
    // `general` adds lines to the config's [general] section. `program` may be another
    // program with its arguments (sound_match_program and a replay).
    wavefile::Stereo Play(const std::string& events, bool limiter_off = false, const std::string& general = "",
                          const std::string& program = SOUND_MIX_PROGRAM) {
        const std::string wav = dir_ + "/mix.wav", conf = dir_ + "/alsoft.conf";
        std::ofstream(conf) << "[general]\nfrequency = 48000\nchannels = stereo\nsample-type = float32\n"
                            << (limiter_off ? "output-limiter = false\n" : "") << general
                            << "drivers = wave\n[wave]\nfile = " << wav << "\n";
        fs::remove(wav);
        const std::string command = "ALSOFT_CONF='" + conf + "' '" + program + "' " + events +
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

// The loudest sets the rules allow at one moment (both explosions, the sting, two shots,
// three pings), all at the right edge, where one channel gets most of each sound; and sets
// no match can make (every voice an explosion, blasts a frame apart): whatever starts, the
// game lowers what would go over.
TEST_F(SoundMixTest, TheLoudestOverlapsStayAtOrBelowMinusOneDbTruePeak) {
    struct Case {
        const char* name;
        std::string events;
        bool limiter_off;
    };
    const std::string loudest =
        "0:explosion1@800 0:explosion2@800 0:game_over@800 0:shot1@800 0:shot2@800 0:bounce1@800 0:bounce2@800 "
        "0:bounce3@800";
    const Case cases[] = {
        {"two shots, an explosion and a ping", "0:shot1@800 0:shot2@800 0:explosion1@800 0:bounce1@800", true},
        {"a ping, two frames later two shots and two explosions",
         "0:bounce1@800 33:shot1@800 33:shot2@800 33:explosion1@800 33:explosion2@800", true},
        {"the loudest eight, without the limiter", loudest, true},
        {"the loudest eight, with the limiter", loudest, false},
        {"eight explosions a frame apart, both engines, at both edges",
         "0:engine0@0/1500 0:engine1@800/1500 100:explosion1@0 117:explosion2@800 133:explosion3@0 150:explosion1@800 "
         "167:explosion2@0 183:explosion3@800 200:explosion1@0 217:explosion2@800",
         true},
        {"a shot and its explosion in one frame, the last hit's sting a frame later",
         "0:explosion3@400 0:shot3@400 17:game_over@400", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wavefile::Stereo heard = Play(c.events, c.limiter_off);
        ASSERT_FALSE(heard.left.empty());
        const double left = truepeak::decibels(truepeak::of(heard.left));
        const double right = truepeak::decibels(truepeak::of(heard.right));
        std::printf("%s: true peak left %.2f dBTP, right %.2f dBTP\n", c.name, left, right);
        EXPECT_LE(right, -1.0);
        EXPECT_LE(left, -1.0);
        EXPECT_GT(std::max(left, right), -10.0) << "hardly heard";
    }
}

// Whole recorded matches, one per arena, played in real time as the game plays them while
// the replay is watched (the game-over sting included): a long one against the easy
// computer on arena 1, a typical one against the normal computer on arena 2, and a rout on
// arena 3 where the hard computer wins in 12 seconds, nearly all of it explosions over
// explosions. Each as loud as game-audio guidance asks of a mix (-23 to -20 LUFS
// integrated) and never above -1 dBTP, with OpenAL Soft's limiter switched off as a user's
// alsoft.conf may.
TEST_F(SoundMixTest, RecordedMatchesAreAsLoudAsGameGuidanceAsksAndStayUnderMinusOneDbTruePeak) {
    struct Match {
        const char* replay;
        int seconds;  // at least this long is heard
    };
    const Match matches[] = {{"map1-easy", 55}, {"map2-normal", 30}, {"map3-hard", 11}};
    for (const Match& m : matches) {
        SCOPED_TRACE(m.replay);
        const wavefile::Stereo heard = Play(std::string("'" BRAKMOOR_REPLAYS_DIR "/") + m.replay + ".brakmoor-replay'",
                                            true, "", SOUND_MATCH_PROGRAM);
        ASSERT_GT(heard.left.size(), static_cast<std::size_t>(m.seconds * kRate)) << "the match was not heard through";
        const double lufs = loudness::integrated(heard.left, heard.right);
        const double peak = truepeak::decibels(std::max(truepeak::of(heard.left), truepeak::of(heard.right)));
        std::printf("%s: %.1f LUFS integrated, true peak %.2f dBTP\n", m.replay, lufs, peak);
        EXPECT_GE(lufs, -23.0);
        EXPECT_LE(lufs, -20.0);
        EXPECT_LE(peak, -1.0);
    }
}

// Each take of the explosion, played alone, is at least 6 LU above each take of the shot at
// its loudest moment (the largest momentary loudness, 400 ms), where players hear the
// difference; a ping lies below a shot.
TEST_F(SoundMixTest, AnExplosionIsAtLeastSixLuLouderThanAShot) {
    double quietest_explosion = INFINITY, loudest_shot = -INFINITY, loudest_bounce = -INFINITY;
    for (int take = 1; take <= 3; ++take) {
        const std::string n = std::to_string(take);
        for (const char* sound : {"explosion", "shot", "bounce"}) {
            const wavefile::Stereo heard = Play("0:" + std::string(sound) + n + "@400");
            ASSERT_FALSE(heard.left.empty());
            const double lufs = loudness::momentary_max(heard.left, heard.right);
            std::printf("%s%d: %.1f LUFS at its loudest\n", sound, take, lufs);
            if (sound[0] == 'e') quietest_explosion = std::min(quietest_explosion, lufs);
            if (sound[0] == 's') loudest_shot = std::max(loudest_shot, lufs);
            if (sound[0] == 'b') loudest_bounce = std::max(loudest_bounce, lufs);
        }
    }
    EXPECT_GE(quietest_explosion - loudest_shot, 6.0);
    EXPECT_LT(loudest_bounce, loudest_shot);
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
        events += std::to_string(700 * k) + ":shot1@" + std::to_string(places[k].x) + " ";
    }
    const wavefile::Stereo heard = Play(events);
    ASSERT_FALSE(heard.left.empty());
    const std::size_t shot = kRate * 4 / 10;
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
        at += shot + kRate * 15 / 100;  // past this shot's end into the silence before the next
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
// A stop leaves a step, or at least a corner, of about 0.1 x (2 pi 440 / 48000) = 0.006 or
// more in the left channel; the tones themselves bend by about 0.0005 at most.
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
    EXPECT_GT(before, 0.05);
    EXPECT_LT(after, 0.05 * before);
}

// The amplitude of `hz` around each sample of `s` from `from` for `count` samples: the
// signal turned by the tone and averaged over one of its cycles, which smooths the
// measure over about 2 ms at 440 Hz and leaves out tones far from it.
std::vector<double> envelope_at(const std::vector<float>& s, std::size_t from, std::size_t count, double hz) {
    const auto cycle = static_cast<std::size_t>(std::lround(kRate / hz));
    std::vector<double> re(count), im(count), out;
    for (std::size_t i = 0; i < count && from + i < s.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(from + i) / kRate;
        re[i] = s[from + i] * std::cos(phase);
        im[i] = s[from + i] * std::sin(phase);
    }
    for (std::size_t i = 0; i + cycle <= count; ++i) {
        double r = 0.0, m = 0.0;
        for (std::size_t k = i; k < i + cycle; ++k) r += re[k], m += im[k];
        out.push_back(2.0 * std::hypot(r, m) / static_cast<double>(cycle));
    }
    return out;
}

// Milliseconds the envelope takes to fall from 90% to 10% of `full` after `from`.
double fall_ms(const std::vector<double>& envelope, std::size_t from, double full) {
    std::size_t high = from;
    while (high < envelope.size() && envelope[high] > 0.9 * full) ++high;
    std::size_t low = high;
    while (low < envelope.size() && envelope[low] > 0.1 * full) ++low;
    return 1000.0 * static_cast<double>(low - high) / kRate;
}

// The taken voice of the test above, timed: on a device that mixes in periods of 64 frames
// (1.3 ms) the fade still lasts 5 ms or more, as on one with OpenAL Soft's default period.
// The filling tones are at 3520 Hz on the right, far from the taken 440 Hz tone on the left.
TEST_F(SoundMixTest, ATakenVoiceFadesOverFiveMillisecondsOrMoreWhateverThePeriod) {
    struct Case {
        const char* name;
        std::string general;
    };
    const Case cases[] = {{"default period", ""}, {"64-frame period", "period_size = 64\n"}};
    std::string events = "0:tone_minor@0";
    for (int k = 0; k < 7; ++k) events += " 0:tone_high@800";
    events += " 300:tone_high@800";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wavefile::Stereo heard = Play(events, false, c.general);
        ASSERT_FALSE(heard.left.empty());
        const std::size_t start = onset(heard, 0);
        ASSERT_NE(start, std::string::npos);
        const std::vector<double> tone = envelope_at(heard.left, start, kRate * 8 / 10, 440.0);
        const double full = tone.at(kRate / 10);
        ASSERT_GT(full, 0.05);
        const double ms = fall_ms(tone, kRate / 10, full);
        std::printf("%s: the taken tone falls from 90%% to 10%% in %.1f ms\n", c.name, ms);
        EXPECT_GE(ms, 5.0);
        EXPECT_LT(ms, 100.0) << "the taken voice did not go";
    }
}

// The engine's level in 10 ms steps: root mean square of both channels.
std::vector<double> levels_10ms(const wavefile::Stereo& w) {
    std::vector<double> out;
    for (std::size_t at = 0; at + kRate / 100 <= w.left.size(); at += kRate / 100) {
        out.push_back(std::hypot(rms(w.left, at, kRate / 100), rms(w.right, at, kRate / 100)));
    }
    return out;
}

// One engine runs for a second and stops being run: it fades in and out over tens of
// milliseconds, with no step at either end, and is far quieter than the quietest other
// sound, a ping.
TEST_F(SoundMixTest, AnEngineFadesInAndOutAndStaysUnderEverything) {
    const wavefile::Stereo heard = Play("0:engine0@200/1000");
    ASSERT_FALSE(heard.left.empty());
    const std::vector<double> level = levels_10ms(heard);
    double full = 0.0;
    for (const double l : level) full = std::max(full, l);
    ASSERT_GT(full, 0.0);
    std::size_t first = 0;
    while (first < level.size() && level[first] < 0.02 * full) ++first;
    std::size_t last = level.size();
    while (last > 0 && level[last - 1] < 0.02 * full) --last;
    ASSERT_LT(first + 50, last) << "the engine was hardly heard";
    // The first and the last 10 ms heard are a small part of the full level, and it takes
    // 50 ms or more to get there.
    std::printf("engine: first 10 ms at %.2f, last at %.2f of its level\n", level[first] / full,
                level[last - 1] / full);
    EXPECT_LT(level[first], 0.35 * full);
    EXPECT_LT(level[last - 1], 0.35 * full);
    EXPECT_LT(level[first + 4], 0.9 * full);
    EXPECT_LT(level[last - 5], 0.9 * full);
    // Smooth within each step too: no sample jumps further than the loop itself ever does
    // (its largest step, at the level it is heard).
    double jump = 0.0;
    for (std::size_t i = 1; i < heard.left.size(); ++i) {
        jump = std::max(jump, static_cast<double>(std::abs(heard.left[i] - heard.left[i - 1])));
    }
    EXPECT_LT(jump, 0.05);

    const double engine_lufs = loudness::momentary_max(heard.left, heard.right);
    const wavefile::Stereo ping = Play("0:bounce1@200");
    const double ping_lufs = loudness::momentary_max(ping.left, ping.right);
    std::printf("engine %.1f LUFS, ping %.1f LUFS at their loudest\n", engine_lufs, ping_lufs);
    EXPECT_LT(engine_lufs, ping_lufs - 10.0);
}

// M while an explosion and an engine play: both fall silent, and nothing of them comes back
// on unmuting (the explosion's tail is gone for good).
TEST_F(SoundMixTest, MutingSilencesEverythingAndNothingComesBack) {
    const wavefile::Stereo heard = Play("0:engine0@400/500 100:explosion1@400 500:mute 600:unmute");
    ASSERT_FALSE(heard.left.empty());
    const std::size_t start = onset(heard, 0);
    ASSERT_NE(start, std::string::npos);
    // Find the fall: the explosion is loud 100 ms in; the mute comes 400 ms after it.
    double before = 0.0;
    for (std::size_t i = start + kRate / 5; i < start + kRate * 35 / 100; ++i) {
        before = std::max(before, static_cast<double>(std::abs(heard.left[i])));
    }
    ASSERT_GT(before, 0.01);
    // Muted 0.4 s after the explosion began, unmuted 0.1 s later: from the unmuting on,
    // silence, though the explosion had 1.5 s to go.
    for (std::size_t i = start + kRate * 6 / 10; i < heard.left.size(); ++i) {
        ASSERT_LT(std::abs(heard.left[i]), 1e-4f) << "heard at " << i;
    }
}

// An explosion, then ten thousand pings asked for at once, far more than the game ever asks
// (at most seven sounds a frame), then M: whatever the game could not take is dropped, the
// mix stays under -1 dBTP, the mute still silences it all though the explosion had over a
// second to go, and after unmuting a shot is heard again.
TEST_F(SoundMixTest, AFloodOfSoundsLosesNeitherTheMuteNorTheSoundsAfter) {
    const wavefile::Stereo heard =
        Play("0:explosion1@400 100:bounce1@800*10000 300:mute 1500:unmute 1600:shot1@400");
    ASSERT_FALSE(heard.left.empty());
    const std::size_t start = onset(heard, 0);
    ASSERT_NE(start, std::string::npos);
    const double peak = truepeak::decibels(std::max(truepeak::of(heard.left), truepeak::of(heard.right)));
    std::printf("the flood: true peak %.2f dBTP\n", peak);
    EXPECT_LE(peak, -1.0);
    // Muted 0.3 s in: silence from 0.8 s until the shot. The program's own clock and the
    // file's differ by the device's latency, a few tens of milliseconds.
    const std::size_t quiet_from = start + kRate * 8 / 10, quiet_to = start + kRate * 15 / 10;
    ASSERT_GT(heard.left.size(), quiet_to);
    for (std::size_t i = quiet_from; i < quiet_to; ++i) {
        ASSERT_LT(std::abs(heard.left[i]), 1e-4f) << "heard at " << i;
        ASSERT_LT(std::abs(heard.right[i]), 1e-4f) << "heard at " << i;
    }
    const std::size_t shot = onset(heard, quiet_to);
    ASSERT_NE(shot, std::string::npos) << "the shot after unmuting was never heard";
    EXPECT_LT(shot, start + kRate * 19 / 10);
}

// The sting first, then seven pings fill the voices, then three more pings: each takes a
// ping's voice, never the sting's, which plays on alone after the pings (0.18 s) are gone.
TEST_F(SoundMixTest, PingsNeverCutTheSting) {
    std::string events = "0:game_over@400";
    for (int k = 0; k < 7; ++k) events += " 10:bounce" + std::to_string(k % 3 + 1) + "@0";
    for (int k = 0; k < 3; ++k) events += " 100:bounce" + std::to_string(k + 1) + "@800";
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
