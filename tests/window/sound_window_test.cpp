// The sound of the real game under Xvfb, heard through OpenAL Soft's wave driver: it writes
// what the game plays to a WAV file as it plays, in real time. The shot must sound when it
// is fired and on the side it is fired, M must silence it, and a missing or failing audio
// device must never stop the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "flow_game.h"
#include "wave_file.h"
#include "platform/process.h"

namespace flowgame {
namespace {

using Clock = std::chrono::steady_clock;

using Wav = wavefile::Stereo;

// The first sample from `from` on where either channel rises above `level` (-40 dB unless
// given); -1 when none.
long onset(const Wav& wav, std::size_t from, float level = 0.01f) {
    for (std::size_t i = from; i < wav.left.size(); ++i) {
        if (std::abs(wav.left[i]) > level || std::abs(wav.right[i]) > level) return static_cast<long>(i);
    }
    return -1;
}

// A shot's crack stands far above the driving tank's engine, which stays under -25 dB.
constexpr float kShotLevel = 0.1f;

double rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The green bullet flying up from the green tank at x = 100: its pixels above the tank,
// below the life icons, on the black arena.
bool green_bullet_shown(const xtest::RgbImage& shot) {
    for (int y = 30; y < 270; ++y) {
        for (int x = 85; x < 116; ++x) {
            if (!(shot.at(x, y) == kBlack)) return true;
        }
    }
    return false;
}

class SoundWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_FALSE(copy.dir().empty());
        copy.map(1, std::string(768, '0'));
    }

    // An OpenAL Soft config in the game's directory: `body`, and the name to hand over.
    std::vector<std::pair<std::string, std::string>> sound_config(const std::string& body) {
        const std::string conf = copy.dir() + "/alsoft.conf";
        std::ofstream(conf) << body;
        return {{"ALSOFT_CONF", conf}};
    }

    // Starts the game with `env` into a match on the empty arena.
    void StartMatch(const std::vector<std::pair<std::string, std::string>>& env) {
        game = std::make_unique<Game>(x, copy.executable(), "", env);
        ASSERT_TRUE(game->start_windowed());
        ASSERT_TRUE(x.tap_key("1"));
        ASSERT_FALSE(game->wait_for_screen([](const xtest::RgbImage& s) { return !(s.at(100, 300) == kBlack); })
                         .empty())
            << "no match";
    }

    // The green tank drives a little and fires, and the bullet is seen. `sent` and
    // `arrived`, when given, receive the moments the fire key went out and had reached the
    // X server.
    void FireGreen(Clock::time_point* sent = nullptr, Clock::time_point* arrived = nullptr) {
        ASSERT_TRUE(x.key_down("q"));
        ASSERT_TRUE(x.sync_input());
        ASSERT_TRUE(game->wait_for_frames(6));  // a few frames of driving: a tank standing still cannot fire
        if (sent) *sent = Clock::now();
        ASSERT_TRUE(x.tap_key("a"));
        ASSERT_TRUE(x.sync_input());
        if (arrived) *arrived = Clock::now();
        ASSERT_TRUE(game->wait_for_frames(3));  // the frame that takes the press in drives too
        ASSERT_TRUE(x.key_up("q"));
        EXPECT_FALSE(game->wait_for_screen(green_bullet_shown, 5000).empty()) << "no bullet";
    }

    void EndWithEsc() {
        ASSERT_TRUE(x.tap_key("Escape"));
        EXPECT_TRUE(game->ends_with(platform::exit_status::ok));
    }

    xtest::XServer x;
    GameCopy copy{BRAKMOOR_GAME_PATH};
    std::unique_ptr<Game> game;
};

// The wave driver writes in real time, one block at a time: watching the file grow ties a
// place in it to the test's clock. No block can be written before its last sample's time,
// so the earliest start any look allows is the start, give or take the time between looks.
class WavClock {
public:
    WavClock(std::string path, int bytes_per_second) : path_(std::move(path)), rate_(bytes_per_second) {}
    void look() {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(path_, ignored);
        if (ignored || size < 44) return;
        const Clock::time_point start =
            Clock::now() - std::chrono::microseconds(static_cast<long long>((size - 44) * 1000000 / static_cast<unsigned long>(rate_)));
        if (!seen_ || start < start_) start_ = start;
        seen_ = true;
    }
    void look_for(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            look();
            pause_ms(2);
        }
    }
    bool seen() const { return seen_; }
    // The test clock's time of the sample at `index`.
    Clock::time_point at(long index, int rate) const {
        return start_ + std::chrono::microseconds(static_cast<long long>(index) * 1000000 / rate);
    }

private:
    std::string path_;
    int rate_;
    bool seen_ = false;
    Clock::time_point start_;
};

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A green shot near the left edge is heard at once and on the left; after M a second shot
// adds nothing to the recording, nor does the engine of the tank driving to fire it.
TEST_F(SoundWindowTest, TheShotIsHeardWhenFiredOnTheLeftAndMSilencesTheNext) {
    const std::string wav_path = copy.dir() + "/heard.wav";
    constexpr int kRate = 44100;
    ASSERT_NO_FATAL_FAILURE(StartMatch(sound_config(
        "[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
        "drivers = wave\n[wave]\nfile = " + wav_path + "\n")));

    WavClock wav_clock(wav_path, kRate * 4);
    wav_clock.look_for(500);
    ASSERT_TRUE(wav_clock.seen()) << "the wave driver writes nothing";
    Clock::time_point sent, arrived;
    ASSERT_NO_FATAL_FAILURE(FireGreen(&sent, &arrived));
    wav_clock.look_for(500);

    // The bullet lives 4.5 s and the tank fires again only once it is gone.
    ASSERT_TRUE(x.tap_key("m"));
    ASSERT_TRUE(x.sync_input());
    pause_ms(4600);
    ASSERT_NO_FATAL_FAILURE(FireGreen());
    pause_ms(500);
    ASSERT_NO_FATAL_FAILURE(EndWithEsc());
    EXPECT_EQ(game->process().stderr_text(), "");

    // Kept for listening to and looking at (sox heard.wav -n spectrogram).
    std::error_code ignored;
    std::filesystem::copy_file(wav_path, std::string(SOUND_SHOT_DIR) + "/heard.wav",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    const std::optional<Wav> wav = wavefile::read(wav_path);
    ASSERT_TRUE(wav.has_value()) << "no WAV from the wave driver";
    ASSERT_EQ(wav->rate, kRate);
    const long start = onset(*wav, 0, kShotLevel);
    ASSERT_GE(start, 0) << "the shot was never heard";
    // The tank drove for 100 ms before it fired; its engine fades in from silence.
    const long engine = onset(*wav, 0, 0.002f);
    ASSERT_GE(engine, 0);
    std::printf("engine heard %.1f ms before the shot\n", 1000.0 * static_cast<double>(start - engine) / kRate);
    EXPECT_GT(start - engine, kRate * 3 / 100) << "the driving tank's engine was not heard before it fired";
    // The frame that fires comes after the key reached the server and within a frame or two
    // of it; the shot's first samples may be mixed a block (23 ms) before the moment it was
    // asked for.
    const double after_sent = ms_between(sent, wav_clock.at(start, kRate));
    const double after_arrived = ms_between(arrived, wav_clock.at(start, kRate));
    std::printf("shot onset %.1f ms after the fire key was sent, %.1f ms after it arrived\n", after_sent,
                after_arrived);
    EXPECT_GT(after_sent, -50.0);
    EXPECT_LT(after_arrived, 100.0);

    // Fired at x = 100, an eighth of the way across: clearly on the left.
    const std::size_t shot_samples = kRate * 3 / 10;
    const double left = rms(wav->left, start, shot_samples), right = rms(wav->right, start, shot_samples);
    std::printf("shot loudness: left %.4f, right %.4f\n", left, right);
    EXPECT_GT(left, 1.5 * right);

    // Nothing after the first shot and the engine have died away: the muted shot and the
    // muted engine are silent.
    EXPECT_EQ(onset(*wav, static_cast<std::size_t>(start) + shot_samples + kRate / 10), -1)
        << "a sound after the muted shot";
}

// No usable device, or one that fails once the game runs: the game plays on silently and
// says so in one line; no box is shown.
TEST_F(SoundWindowTest, WithoutAWorkingDeviceTheGamePlaysOnAndSaysSoOnce) {
    struct Case {
        const char* name;
        std::string config;
        std::string line;
    };
    const Case cases[] = {
        {"no device", "drivers = wave\n[wave]\nfile = /nonexistent/heard.wav\n",
         "brakmoor: no audio device; playing on without sound\n"},
        {"a device that fails while playing", "drivers = wave\n[wave]\nfile = /dev/full\n",
         "brakmoor: lost the audio device; playing on without sound\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartMatch(sound_config(c.config)));
        ASSERT_NO_FATAL_FAILURE(FireGreen());
        pause_ms(4600);
        ASSERT_NO_FATAL_FAILURE(FireGreen());
        for (const xtest::WindowId w : x.windows_of_pid(game->process().pid())) {
            const auto g = x.geometry(w);
            EXPECT_FALSE(g && g->viewable && g->width < 800) << "a box was shown";
        }
        ASSERT_NO_FATAL_FAILURE(EndWithEsc());
        EXPECT_EQ(game->process().stderr_text(), c.line);
    }
}

}  // namespace
}  // namespace flowgame
