// Synthesises the game's four sounds and writes them as WAV files (mono, 16-bit, 48000 Hz).
// Run once by hand: make_sounds <directory>; the output is committed under src/assets/ and
// embedded in the program by the build. Every sound is made here from sine waves and our
// own noise: no recording goes in. Each starts and ends at silence through a short fade, so
// nothing clicks, and peaks well below full scale, so nothing is loud.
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
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_ = 0x2545f491u;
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

// Scales the signal so its largest sample is `peak` of full scale.
void normalise(Signal& s, double peak) {
    double most = 0.0;
    for (const double v : s) most = std::max(most, std::abs(v));
    if (most > 0.0) {
        for (double& v : s) v *= peak / most;
    }
}

// A tank's shot: a low thump falling in pitch under a short burst of filtered noise.
Signal shot() {
    Signal s = silence(0.30);
    Noise noise;
    double phase = 0.0, crack = 0.0, previous = 0.0;
    const double a = low_pass_step(2500.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        phase += kTwoPi * (55.0 + 125.0 * std::exp(-t / 0.04)) / kRate;
        const double thump = std::sin(phase) * std::exp(-t / 0.07);
        crack += a * (noise.next() - crack);
        const double bright = crack - previous * 0.6;  // drop the lowest rumble of the noise
        previous = crack;
        s[i] = thump + 1.6 * bright * std::exp(-t / 0.03);
    }
    fade(s, 0.002, 0.03);
    normalise(s, 0.45);
    return s;
}

// A bullet off a block: a short metallic ping, two partials that do not share a root.
Signal bounce() {
    Signal s = silence(0.18);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        s[i] = (std::sin(kTwoPi * 1760.0 * t) + 0.35 * std::sin(kTwoPi * 4186.0 * t) * std::exp(-t / 0.02)) *
               std::exp(-t / 0.035);
    }
    fade(s, 0.0015, 0.02);
    normalise(s, 0.28);
    return s;
}

// A tank hit: a burst of noise whose brightness sinks as it dies away over two seconds,
// over a low rumble; as long as the explosion picture.
Signal explosion() {
    Signal s = silence(2.0);
    Noise noise;
    double body = 0.0, deep = 0.0, phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double white = noise.next();
        body += low_pass_step(200.0 + 1800.0 * std::exp(-t / 0.25)) * (white - body);
        deep += low_pass_step(120.0) * (white - deep);
        phase += kTwoPi * (38.0 + 30.0 * std::exp(-t / 0.15)) / kRate;
        const double crackle = white * 0.5 * std::exp(-t / 0.04);
        s[i] = (1.4 * body + 2.5 * deep) * std::exp(-t / 0.55) + 0.35 * std::sin(phase) * std::exp(-t / 0.4) +
               crackle;
    }
    fade(s, 0.004, 0.4);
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
        const char* name;
        Signal signal;
    };
    const Made sounds[] = {{"shot.wav", shot()}, {"bounce.wav", bounce()},
                           {"explosion.wav", explosion()}, {"game_over.wav", game_over()}};
    for (const Made& m : sounds) {
        if (!write_wav(dir + "/" + m.name, m.signal)) return 1;
        std::printf("%s/%s\n", dir.c_str(), m.name);
    }
    return 0;
}
