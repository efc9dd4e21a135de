// The real backend's sound, through OpenAL Soft: mono clips on a few voices, each panned
// to the left or right by where it happens on the display. The game thread
// only hands requests over; OpenAL Soft's own thread mixes, so a sound never holds up a
// frame.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/common/backend.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace platform {
namespace {

// Sounds heard at once. A match makes at most two explosions, the game-over sting, three
// shots and a few pings at once; more than eight take a voice (see SoundImportance).
constexpr int kVoices = 8;
// Sources besides the heard voices, for taken voices to fade out on unheard: OpenAL Soft
// fades a gain change over one mixing period (1024 samples, 21 ms, measured through its
// wave driver), where stopping a source cuts it with a click.
constexpr int kSources = 2 * kVoices;

// The mix's master gain. The loudest the game can play at once is both explosions, the
// sting, two shots and three pings (a tank that fires twice within a shot's length has hit
// the other, which then cannot fire; the rules allow no louder set of eight). Their true
// peaks add up to 3.29 of full scale when every peak falls on the same instant, 3.21 in the
// louder channel at an edge; at 0.27 that is 0.87, -1.2 dBTP, so the mix never clips, with
// OpenAL Soft's output limiter or without it. tests/window/sound_mix_test.cpp checks both.
constexpr float kMasterGain = 0.27f;

// Panning: the louder channel's share of a sound at the display's edge, 13 dB above the
// other channel; a sound at the players' starts (an eighth of the way in) is 8.5 dB apart.
// The channels' gains are the cosine and sine of one angle, so a sound is equally loud
// everywhere.
constexpr float kEdgeSeparationDb = 13.0f;

struct Voice {
    ALuint source = 0;
    ALuint buffer = 0;  // the clip as it is panned for this play
    SoundImportance importance = SoundImportance::normal;
    unsigned long started = 0;  // when it last started, in plays
    bool fading = false;        // taken: silenced and no longer heard
    unsigned long faded = 0;    // when it was taken, in plays
};

struct Audio {
    bool tried = false;   // the device was asked for once; never again
    bool usable = false;  // sounds are played
    bool muted = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Voice voices[kSources];
    unsigned long plays = 0;
};

Audio& audio() {
    static Audio a;
    return a;
}

void say_silent(const char* why) {
    std::fprintf(stderr, "brakmoor: %s; playing on without sound\n", why);
}

// While the device opens, the libraries under OpenAL Soft write their own complaints to
// stderr (ALSA prints nine lines when the machine has no sound card); the player gets our
// one line instead. Nothing else runs on another thread at that moment.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

void close_sound_device() {
    Audio& a = audio();
    a.usable = false;
    if (a.context) {
        for (Voice& v : a.voices) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
            alDeleteBuffers(1, &v.buffer);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(a.context);
        a.context = nullptr;
    }
    // Closing lets a device that writes a file (the wave driver) finish it properly.
    if (a.device) alcCloseDevice(a.device);
    a.device = nullptr;
}

bool playing(const Voice& v) {
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// A voice for a new sound of `importance`, or null when every voice is heard and none
// matters less than it (or as little, and not unbroken).
Voice* take_voice(SoundImportance importance) {
    Audio& a = audio();
    Voice* least = nullptr;
    int heard = 0;
    for (Voice& v : a.voices) {
        if (!playing(v)) {
            v.fading = false;
            continue;
        }
        if (v.fading) continue;
        ++heard;
        if (!least || v.importance < least->importance ||
            (v.importance == least->importance && v.started < least->started)) {
            least = &v;
        }
    }
    if (heard >= kVoices) {
        if (least->importance > importance || least->importance == SoundImportance::unbroken) return nullptr;
        alSourcef(least->source, AL_GAIN, 0.0f);
        least->fading = true;
        least->faded = ++a.plays;
    }
    // A source that is not playing; else the one taken first, long silent by now.
    Voice* free = nullptr;
    for (Voice& v : a.voices) {
        if (!playing(v)) return &v;
        if (v.fading && (!free || v.faded < free->faded)) free = &v;
    }
    return free;
}

// The clip in `voice`'s buffer as two channels, panned to `x` on the display.
void fill_panned(Voice& voice, const SoundClip& clip, int x) {
    const float half = kDisplayWidth * 0.5f;
    const float across = std::clamp((static_cast<float>(x) - half) / half, -1.0f, 1.0f);
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    const float edge = std::atan(std::pow(10.0f, kEdgeSeparationDb / 20.0f));
    const float angle = quarter + (edge - quarter) * across;
    const float left = std::cos(angle), right = std::sin(angle);
    std::vector<std::int16_t> both(clip.samples.size() * 2);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        both[2 * i] = static_cast<std::int16_t>(std::lround(clip.samples[i] * left));
        both[2 * i + 1] = static_cast<std::int16_t>(std::lround(clip.samples[i] * right));
    }
    // A buffer on a source cannot be refilled; this voice is stopped.
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    alBufferData(voice.buffer, AL_FORMAT_STEREO16, both.data(),
                 static_cast<ALsizei>(both.size() * sizeof(std::int16_t)), clip.rate);
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(voice.buffer));
}

}  // namespace

namespace backend {

void open_sound_device() {
    Audio& a = audio();
    if (a.tried) return;
    a.tried = true;
    {
        QuietStderr quiet;
        a.device = alcOpenDevice(nullptr);
        // The limiter guards the output against a mix above full scale. OpenAL Soft 1.19
        // limits by default, later versions only for integer output, so ask for it.
        const ALCint limited[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
        const bool can_limit = a.device && alcIsExtensionPresent(a.device, "ALC_SOFT_output_limiter");
        if (a.device) a.context = alcCreateContext(a.device, can_limit ? limited : nullptr);
    }
    std::atexit(close_sound_device);
    if (!a.device) {
        say_silent("no audio device");
        return;
    }
    if (!a.context || alcMakeContextCurrent(a.context) != ALC_TRUE) {
        say_silent("the audio device does not play");
        close_sound_device();
        return;
    }
    alGetError();
    alDistanceModel(AL_NONE);  // a sound is as loud wherever it happens
    for (Voice& v : a.voices) {
        alGenSources(1, &v.source);
        alGenBuffers(1, &v.buffer);
    }
    if (alGetError() != AL_NO_ERROR) {
        say_silent("the audio device gives no voices");
        close_sound_device();
        return;
    }
    // The panned clips go to the speakers as they are, left to left and right to right;
    // without this OpenAL Soft would place the two channels as sources of their own.
    const bool direct = alIsExtensionPresent("AL_SOFT_direct_channels");
    for (const Voice& v : a.voices) {
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        if (direct) alSourcei(v.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    alListenerf(AL_GAIN, a.muted ? 0.0f : kMasterGain);
    a.usable = true;
}

}  // namespace backend

void play_sound(const SoundRef& sound, int x) {
    Audio& a = audio();
    if (!sound || a.muted || !a.usable) return;
    // A device that went away (a sound server stopped, a file that cannot be written)
    // says so here; the game goes on without sound.
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(a.device, ALC_CONNECTED, 1, &connected);
    if (connected != ALC_TRUE) {
        a.usable = false;
        say_silent("lost the audio device");
        return;
    }
    Voice* voice = take_voice(sound->importance);
    if (!voice) return;
    fill_panned(*voice, *sound, x);
    voice->importance = sound->importance;
    voice->started = ++a.plays;
    voice->fading = false;
    alSourcef(voice->source, AL_GAIN, 1.0f);
    alSourcePlay(voice->source);
}

void set_sound_muted(bool muted) {
    Audio& a = audio();
    a.muted = muted;
    // The listener's gain silences what is still playing too; OpenAL Soft fades the change
    // over a few milliseconds, so muting never clicks.
    if (a.usable) alListenerf(AL_GAIN, muted ? 0.0f : kMasterGain);
}

bool sound_muted() { return audio().muted; }

}  // namespace platform
