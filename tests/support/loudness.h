// Loudness as broadcast meters and game-audio guidance measure it (ITU-R BS.1770-4, LUFS):
// each channel K-weighted (a high shelf of about +4 dB above 2 kHz, then a high-pass
// around 60 Hz), its power taken over 400 ms blocks that overlap by three quarters, the
// channels' powers added, and the blocks gated: those below -70 LUFS are left out, then
// those more than 10 LU below the rest. The filter coefficients are the standard's, for
// 48000 samples a second, the only rate the sound tests record at.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace loudness {

// The power of each 400 ms block, channels added, after K-weighting (blocks 100 ms apart).
inline std::vector<double> block_powers(const std::vector<float>& left, const std::vector<float>& right) {
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    const std::size_t n = std::min(left.size(), right.size());
    std::vector<double> squared(n, 0.0);
    for (const std::vector<float>* channel : {&left, &right}) {
        Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
        Biquad high_pass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
        for (std::size_t i = 0; i < n; ++i) {
            const double y = high_pass.step(shelf.step((*channel)[i]));
            squared[i] += y * y;
        }
    }
    constexpr std::size_t kBlock = 48000 * 4 / 10, kHop = 48000 / 10;
    std::vector<double> powers;
    for (std::size_t at = 0; at + kBlock <= n; at += kHop) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + kBlock; ++i) sum += squared[i];
        powers.push_back(sum / kBlock);
    }
    return powers;
}

inline double lufs(double power) { return -0.691 + 10.0 * std::log10(power); }

// The gated (integrated) loudness of a stereo recording at 48 kHz; -inf when every block is
// below the absolute gate.
inline double integrated(const std::vector<float>& left, const std::vector<float>& right) {
    const std::vector<double> powers = block_powers(left, right);
    auto mean_above = [&](double gate_lufs) {
        double sum = 0.0;
        std::size_t count = 0;
        for (const double p : powers) {
            if (p > 0.0 && lufs(p) > gate_lufs) {
                sum += p;
                ++count;
            }
        }
        return count == 0 ? 0.0 : sum / static_cast<double>(count);
    };
    const double absolute = mean_above(-70.0);
    if (absolute <= 0.0) return -INFINITY;
    return lufs(mean_above(lufs(absolute) - 10.0));
}

// The loudest 400 ms block (the largest momentary loudness).
inline double momentary_max(const std::vector<float>& left, const std::vector<float>& right) {
    double most = 0.0;
    for (const double p : block_powers(left, right)) most = std::max(most, p);
    return most > 0.0 ? lufs(most) : -INFINITY;
}

}  // namespace loudness
