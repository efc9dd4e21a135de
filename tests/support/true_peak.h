// The true peak of a sampled signal, as meters for broadcast measure it: the largest
// magnitude of the signal between its samples too, found by upsampling four times with a
// windowed-sinc interpolator. A sum of signals whose samples each stay below full scale can
// still swing above it between samples; a float mix of such a sum clips in the converter.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace truepeak {

// The largest magnitude of `s` at its samples and at three points between each pair.
inline double of(const std::vector<float>& s) {
    constexpr int kFactor = 4;
    constexpr int kHalfTaps = 16;  // samples each side of the point interpolated
    double peak = 0.0;
    for (const float v : s) peak = std::max(peak, static_cast<double>(std::abs(v)));
    // The interpolation weights for each fractional position, Hann-windowed sinc.
    std::vector<std::vector<double>> weights(kFactor);
    for (int phase = 1; phase < kFactor; ++phase) {
        const double frac = static_cast<double>(phase) / kFactor;
        for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k) {
            const double t = frac - k;  // distance from sample n + k to the point n + frac
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * t / kHalfTaps);
            weights[phase].push_back(sinc * window);
        }
    }
    const auto n = static_cast<long>(s.size());
    for (long i = 0; i + 1 < n; ++i) {
        for (int phase = 1; phase < kFactor; ++phase) {
            double v = 0.0;
            for (int k = -kHalfTaps + 1, w = 0; k <= kHalfTaps; ++k, ++w) {
                const long at = i + k;
                if (at >= 0 && at < n) v += weights[phase][w] * s[at];
            }
            peak = std::max(peak, std::abs(v));
        }
    }
    return peak;
}

inline double decibels(double amplitude) { return 20.0 * std::log10(amplitude); }

}  // namespace truepeak
