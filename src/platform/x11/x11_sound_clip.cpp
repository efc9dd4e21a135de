// Clips made ready for the mixer: the two panning buffers, the envelope of true peaks the
// mix is fitted by, and the energy the crowd counts.
#include "platform/x11/x11_sound_clip.h"

#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace platform {
namespace {

// The largest magnitude of the clip at each sample and at the three points a quarter apart
// that follow it (4 times oversampled with a Hann-windowed sinc, as true-peak meters do),
// full scale 1. A clip with a crack or a blast swings well above its samples between them:
// the shot's true peak stands 1.5 dB above its largest sample (measured).
std::vector<float> true_peaks(const std::vector<std::int16_t>& s) {
    constexpr int kHalfTaps = 12;
    float weights[3][2 * kHalfTaps];
    for (int phase = 1; phase <= 3; ++phase) {
        for (int k = -kHalfTaps + 1, w = 0; k <= kHalfTaps; ++k, ++w) {
            const double t = phase / 4.0 - k;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            weights[phase - 1][w] = static_cast<float>(sinc * (0.5 + 0.5 * std::cos(std::numbers::pi * t / kHalfTaps)));
        }
    }
    const auto n = static_cast<long>(s.size());
    std::vector<float> peaks(s.size());
    for (long i = 0; i < n; ++i) {
        float most = std::abs(static_cast<float>(s[i]));
        for (const float(&w)[2 * kHalfTaps] : weights) {
            float v = 0.0f;
            for (long k = -kHalfTaps + 1, j = 0; k <= kHalfTaps; ++k, ++j) {
                if (i + k >= 0 && i + k < n) v += w[j] * static_cast<float>(s[i + k]);
            }
            most = std::max(most, std::abs(v));
        }
        peaks[i] = most / 32767.0f;
    }
    return peaks;
}

}  // namespace

void make_clip_ready(SoundClip& clip, int reach_blocks) {
    auto ready = std::make_shared<SoundReady>();
    const std::vector<std::int16_t>& s = clip.samples;
    std::vector<std::int16_t> both(s.size() * 2, 0);
    alGenBuffers(1, &ready->left_only);
    alGenBuffers(1, &ready->right_only);
    for (int side = 0; side < 2; ++side) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            both[2 * i + static_cast<std::size_t>(side)] = s[i];
            both[2 * i + 1 - static_cast<std::size_t>(side)] = 0;
        }
        alBufferData(side == 0 ? ready->left_only : ready->right_only, AL_FORMAT_STEREO16, both.data(),
                     static_cast<ALsizei>(both.size() * sizeof(std::int16_t)), clip.rate);
    }
    const std::vector<float> peaks = true_peaks(s);
    std::vector<float> blocks((s.size() + kEnvelopeBlock - 1) / kEnvelopeBlock, 0.0f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float& block = blocks[i / kEnvelopeBlock];
        block = std::max(block, peaks[i]);
    }
    ready->envelope.resize(blocks.size());
    const auto reach = static_cast<std::size_t>(reach_blocks);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        float most = 0.0f;
        for (std::size_t k = b > reach ? b - reach : 0; k < blocks.size() && k <= b + reach; ++k) {
            most = std::max(most, blocks[k]);
        }
        ready->envelope[b] = most * kBetweenSamples * clip.gain;
    }
    double sum = 0.0;
    for (const std::int16_t v : s) sum += (v / 32767.0) * (v / 32767.0);
    ready->energy = static_cast<float>(sum / clip.rate) * clip.gain * clip.gain;
    clip.ready = std::move(ready);
}

SoundReady::~SoundReady() {
    // Nothing to free once the device has closed: its buffers went with it.
    if (!alcGetCurrentContext()) return;
    alDeleteBuffers(1, &left_only);
    alDeleteBuffers(1, &right_only);
}

}  // namespace platform
