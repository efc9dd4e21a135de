// Synthesises the game's sounds and writes them as WAV files (mono, 16-bit, 48000 Hz): three
// takes each of the shot, the ricochet and the explosion, the game-over sting and the
// engine's loop.
// Run once by hand: make_sounds <directory>; the output is committed under src/assets/ and
// embedded in the program by the build. Every sound is made here from sine waves and our
// own noise: no recording goes in. Each starts and ends at silence through a short fade, so
// nothing clicks (the engine's loop instead runs on from its end into its start). How loud
// each plays is the mix's business (src/platform/x11/x11_sound.cpp); here each is scaled to
// use most of the 16 bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The rate sound devices and OpenAL Soft's mixer run at, so nothing resamples the clips: a
// resampler's images of the ping's and the sting's tones would land near 20 kHz.
constexpr int kRate = 48000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Signal = std::vector<double>;

Signal silence(double seconds) { return Signal(static_cast<std::size_t>(seconds * kRate), 0.0); }
double time_of(std::size_t i) { return static_cast<double>(i) / kRate; }

// White noise in [-1, 1) from a fixed seed (xorshift32), the same on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed = 0x2545f491u) : state_(seed) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// One-pole low-pass filter: how much of each step the output moves towards the input.
double low_pass_step(double cutoff_hz) { return 1.0 - std::exp(-kTwoPi * cutoff_hz / kRate); }

// A raised-cosine fade from silence over the first `in` seconds and to silence over the
// last `out` seconds: the first and last samples are exactly 0, with no corner in between.
void fade(Signal& s, double in, double out) {
    const std::size_t n = s.size();
    const auto in_n = static_cast<std::size_t>(in * kRate), out_n = static_cast<std::size_t>(out * kRate);
    for (std::size_t i = 0; i < in_n && i < n; ++i) {
        s[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(in_n));
    }
    for (std::size_t k = 0; k < out_n && k < n; ++k) {
        s[n - 1 - k] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(out_n));
    }
}

void normalise_to_one(Signal& s) {
    double most = 0.0;
    for (const double v : s) most = std::max(most, std::abs(v));
    if (most > 0.0) {
        for (double& v : s) v /= most;
    }
}

// Rounds off the signal's highest peaks, as a loud bang overdrives the air and a microphone:
// a little below full scale it is almost unchanged, the rare peaks above are pressed
// down. A clip gets louder for its peak, which leaves the mix more room.
void saturate(Signal& s, double drive) {
    normalise_to_one(s);
    for (double& v : s) v = std::tanh(drive * v) / std::tanh(drive);
}

// Takes out what lies above 14 kHz, twice over: little of it is heard, yet it swings the
// wave far above its samples between them (2.9 dB on the saturated blast, measured), which
// the mix must leave room for.
void dull_the_top(Signal& s);

// Scales the signal so its largest sample is `peak` of full scale.
void normalise(Signal& s, double peak) {
    double most = 0.0;
    for (const double v : s) most = std::max(most, std::abs(v));
    if (most > 0.0) {
        for (double& v : s) v *= peak / most;
    }
}

// A two-pole filter (the audio cookbook's biquads): low-pass, high-pass or band-pass around
// `hz`, sharper as `q` grows.
class Biquad {
public:
    enum class Kind { low_pass, high_pass, band_pass };
    Biquad(Kind kind, double hz, double q) {
        const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
        switch (kind) {
            case Kind::low_pass:
                b0_ = b2_ = (1.0 - c) / 2.0 / a0;
                b1_ = (1.0 - c) / a0;
                break;
            case Kind::high_pass:
                b0_ = b2_ = (1.0 + c) / 2.0 / a0;
                b1_ = -(1.0 + c) / a0;
                break;
            case Kind::band_pass:
                b0_ = alpha / a0;
                b1_ = 0.0;
                b2_ = -alpha / a0;
                break;
        }
    }
    double step(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};
using Kind = Biquad::Kind;

void dull_the_top(Signal& s) {
    for (int pass = 0; pass < 2; ++pass) {
        Biquad top(Kind::low_pass, 14000.0, 0.707);
        for (double& v : s) v = top.step(v);
    }
}

// What sets one take of a sound apart from the others: its own noise and a little pitch.
struct Take {
    std::uint32_t seed;
    double pitch;  // 1 the plain take; above it higher
};
constexpr Take kTakes[] = {{0x2545f491u, 1.0}, {0x9e3779b9u, 0.93}, {0x85ebca6bu, 1.07}};

// A tank's shot: the muzzle's crack (a click and a few milliseconds of bright noise), the
// bark of the gun in the low mids (noise around 250 and 700 Hz dying within a tenth of a
// second), a thump falling from 160 to 70 Hz, and a short dark tail.
Signal shot(const Take& take) {
    Signal s = silence(0.40);
    Noise noise(take.seed);
    Biquad crack_band(Kind::high_pass, 1800.0, 0.7);
    Biquad bark_low(Kind::band_pass, 250.0 * take.pitch, 1.1), bark_mid(Kind::band_pass, 700.0 * take.pitch, 1.3);
    Biquad tail_band(Kind::low_pass, 900.0 * take.pitch, 0.7);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double white = noise.next();
        const double crack = crack_band.step(white) * std::exp(-t / 0.006) + (i < 24 ? 0.9 : 0.0);
        const double bark = 6.0 * bark_low.step(white) * std::exp(-t / 0.05) +
                            7.0 * bark_mid.step(white) * std::exp(-t / 0.035);
        phase += kTwoPi * take.pitch * (70.0 + 90.0 * std::exp(-t / 0.03)) / kRate;
        const double thump = 0.5 * std::sin(phase) * std::exp(-t / 0.06);
        const double tail = 0.6 * tail_band.step(white) * std::exp(-t / 0.12);
        s[i] = 2.5 * crack + bark + thump + tail;
    }
    saturate(s, 2.0);
    dull_the_top(s);
    fade(s, 0.0005, 0.06);
    normalise(s, 0.9);
    return s;
}

// A bullet off a block of stone: a hard tick, stone chips (bright noise for a few tens of
// milliseconds), and the bullet's whine falling away in pitch with a rough wobble.
Signal bounce(const Take& take) {
    Signal s = silence(0.30);
    Noise noise(take.seed);
    Biquad chips(Kind::band_pass, 3500.0, 0.9), grit(Kind::band_pass, 2400.0 * take.pitch, 6.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double white = noise.next();
        const double tick = i < 12 ? 1.0 - static_cast<double>(i) / 12.0 : 0.0;
        const double chip = 1.6 * chips.step(white) * std::exp(-t / 0.012);
        const double pitch = take.pitch * (1500.0 + 1700.0 * std::exp(-t / 0.09)) *
                             (1.0 + 0.02 * std::sin(kTwoPi * 37.0 * t));
        phase += kTwoPi * pitch / kRate;
        const double rise = 1.0 - std::exp(-t / 0.01);
        const double whine = (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) * rise * std::exp(-t / 0.08) *
                             (0.75 + 4.0 * grit.step(white));
        s[i] = tick + chip + 0.45 * whine;
    }
    dull_the_top(s);
    fade(s, 0.0003, 0.05);
    normalise(s, 0.8);
    return s;
}

// A tank hit: a blast first (an edge of pressure and a crash of bright noise within 50
// ms), then a rumble whose brightness sinks as it dies away with crackling debris, over two
// seconds, as long as the explosion picture.
Signal explosion(const Take& take) {
    Signal s = silence(2.0);
    Noise noise(take.seed), pops(take.seed ^ 0x5bd1e995u);
    Biquad blast_band(Kind::high_pass, 500.0, 0.6), body_low(Kind::low_pass, 300.0 * take.pitch, 0.8);
    Biquad deep(Kind::low_pass, 90.0, 0.9), crackle_band(Kind::band_pass, 2500.0, 1.0);
    double phase = 0.0, rumble = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double white = noise.next();
        // The pressure edge: a single fast swing, a quarter of a cycle down at 45 Hz.
        phase += kTwoPi * take.pitch * (42.0 + 40.0 * std::exp(-t / 0.08)) / kRate;
        const double pulse = std::sin(phase) * std::exp(-t / 0.18);
        const double blast = 1.3 * blast_band.step(white) * std::exp(-t / 0.035);
        rumble += low_pass_step(250.0 + 1500.0 * std::exp(-t / 0.12)) * (white - rumble);
        const double body = (2.4 * rumble + 1.2 * body_low.step(white) + 3.0 * deep.step(white)) *
                            (1.0 - std::exp(-t / 0.015)) * std::exp(-t / 0.5);
        // Debris: pops at random moments, fewer as it dies away, each a short bright burst.
        const double pop = pops.next() > 1.0 - 0.004 * std::exp(-t / 0.45) ? white : 0.0;
        const double crackle = 6.0 * crackle_band.step(pop);
        s[i] = 0.9 * pulse + blast + body + crackle;
    }
    saturate(s, 3.0);
    dull_the_top(s);
    fade(s, 0.0005, 0.5);
    normalise(s, 0.9);
    return s;
}

// A tank's engine while it drives, a loop of one second: the firing of a big diesel (a
// fundamental of 30 Hz and its harmonics, beating a little) and the clatter of the tracks.
// Every part repeats exactly once a second, so the loop's end runs on into its start.
Signal engine() {
    const std::size_t n = kRate;
    Signal s(n, 0.0);
    const double weights[] = {0.0, 0.5, 1.0, 0.8, 0.9, 0.6, 0.45, 0.3, 0.25, 0.18, 0.12, 0.08};
    for (std::size_t h = 1; h < std::size(weights); ++h) {
        const double hz = 30.0 * static_cast<double>(h);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = time_of(i);
            // Each cylinder's push varies a little: the amplitude swings at 3 Hz.
            const double swing = 1.0 + 0.25 * std::sin(kTwoPi * 3.0 * t + static_cast<double>(h));
            s[i] += weights[h] * swing * std::sin(kTwoPi * hz * t + 0.7 * static_cast<double>(h * h));
        }
    }
    // The tracks: a link every 1/12 s, a short band of noise each. The noise repeats with
    // the loop: the filter runs over the loop twice and the second pass is kept.
    Noise noise(0x1b873593u);
    Signal white(n);
    for (double& v : white) v = noise.next();
    Biquad link_band(Kind::band_pass, 1200.0, 1.5), hum(Kind::low_pass, 200.0, 0.7);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            const double into_link = std::fmod(time_of(i) * 12.0, 1.0) / 12.0;
            const double link = link_band.step(white[i]) * std::exp(-into_link / 0.006);
            const double rumble = hum.step(white[i]);
            if (pass == 1) s[i] += 0.9 * link + 1.5 * rumble;
        }
    }
    normalise(s, 0.5);
    return s;
}

// The end of a match: four notes rising through a major chord, the last one held.
Signal game_over() {
    Signal s = silence(1.2);
    const double notes[] = {523.25, 659.25, 783.99, 1046.50};  // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k) {
        const double start = 0.13 * k;
        const double decay = k == 3 ? 0.35 : 0.12;
        for (std::size_t i = static_cast<std::size_t>(start * kRate); i < s.size(); ++i) {
            const double t = time_of(i) - start;
            // A soft attack of its own for each note, so none of them clicks in.
            const double attack = t < 0.008 ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / 0.008) : 1.0;
            const double f = notes[k];
            const double tone = std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2 * f * t) +
                                0.12 * std::sin(kTwoPi * 3 * f * t);
            s[i] += 0.5 * attack * tone * std::exp(-t / decay);
        }
    }
    fade(s, 0.002, 0.25);
    normalise(s, 0.3);
    return s;
}

void put16(std::FILE* f, int v) {
    std::fputc(v & 0xff, f);
    std::fputc((v >> 8) & 0xff, f);
}
void put32(std::FILE* f, std::uint32_t v) {
    put16(f, static_cast<int>(v & 0xffffu));
    put16(f, static_cast<int>(v >> 16));
}

bool write_wav(const std::string& path, const Signal& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const auto data_bytes = static_cast<std::uint32_t>(s.size() * 2);
    std::fputs("RIFF", f);
    put32(f, 36 + data_bytes);
    std::fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 2);  // bytes a second
    put16(f, 2);          // bytes a sample
    put16(f, 16);         // bits a sample
    std::fputs("data", f);
    put32(f, data_bytes);
    for (const double v : s) put16(f, static_cast<int>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Made {
        std::string name;
        Signal signal;
    };
    std::vector<Made> sounds;
    for (std::size_t k = 0; k < std::size(kTakes); ++k) {
        const std::string number = std::to_string(k + 1);
        sounds.push_back({"shot" + number + ".wav", shot(kTakes[k])});
        sounds.push_back({"bounce" + number + ".wav", bounce(kTakes[k])});
        sounds.push_back({"explosion" + number + ".wav", explosion(kTakes[k])});
    }
    sounds.push_back({"game_over.wav", game_over()});
    sounds.push_back({"engine.wav", engine()});
    for (const Made& m : sounds) {
        if (!write_wav(dir + "/" + m.name, m.signal)) return 1;
        std::printf("%s/%s\n", dir.c_str(), m.name.c_str());
    }
    return 0;
}
