// A sound clip made ready for the real backend's mixer, before any match: its buffers in
// OpenAL Soft and what the mix needs to know of it.
#pragma once

#include <AL/al.h>

#include <vector>

#include "platform/sound.h"

namespace platform {

// How loud a clip gets is known block by block, at the clips' rate; each block's peak is
// taken 3% (0.25 dB) above its measured true peak, for the interpolation's own error.
constexpr int kEnvelopeMs = 10;
constexpr int kEnvelopeBlock = 48000 * kEnvelopeMs / 1000;
constexpr float kBetweenSamples = 1.03f;

// A clip as the mixer plays it: two stereo buffers, the clip in the left channel with the
// right one silent and the other way round, so a voice pans by the gains of two sources
// and a play copies nothing; and how loud the clip gets, for the mix.
struct SoundReady {
    ALuint left_only = 0;
    ALuint right_only = 0;
    // The largest magnitude (between samples too) within each block of kEnvelopeBlock
    // samples and the `reach` blocks on either side (see make_clip_ready), at the clip's
    // gain.
    std::vector<float> envelope;
    // How much it adds to the sound of the moment: the sum of its squared samples over the
    // rate, full scale 1, at the clip's gain.
    float energy = 0.0f;
    ~SoundReady();
};

// Fills `clip.ready`, with buffers in the current OpenAL context. `reach` is how many
// envelope blocks a playing clip may stand off where the clock says it is.
void make_clip_ready(SoundClip& clip, int reach);

}  // namespace platform
