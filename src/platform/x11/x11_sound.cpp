// The real backend's sound, through OpenAL Soft: mono clips on a few voices, each placed to
// the left or right of the listener by where it happens on the display. The game thread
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

#include "platform/common/backend.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace platform {
namespace {

// Enough for every sound a match can make at once (two shots, two explosions, pings); a
// ninth takes the voice that started longest ago.
constexpr int kVoices = 8;

struct Audio {
    bool tried = false;   // the device was asked for once; never again
    bool usable = false;  // sounds are played
    bool muted = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint voices[kVoices] = {};
    int next_voice = 0;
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
        alSourceStopv(kVoices, a.voices);
        alDeleteSources(kVoices, a.voices);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(a.context);
        a.context = nullptr;
    }
    // Closing lets a device that writes a file (the wave driver) finish it properly.
    if (a.device) alcCloseDevice(a.device);
    a.device = nullptr;
}

// A clip's samples in an OpenAL buffer.
struct AlBuffer final : Playable {
    ALuint id = 0;
    ~AlBuffer() override {
        Audio& a = audio();
        if (!a.context) return;
        // A buffer still on a voice cannot be deleted.
        for (const ALuint voice : a.voices) {
            ALint on = 0;
            alGetSourcei(voice, AL_BUFFER, &on);
            if (static_cast<ALuint>(on) != id) continue;
            alSourceStop(voice);
            alSourcei(voice, AL_BUFFER, 0);
        }
        alDeleteBuffers(1, &id);
    }
};

ALuint buffer_of(const SoundClip& clip) {
    if (!clip.playable) {
        auto buffer = std::make_unique<AlBuffer>();
        alGenBuffers(1, &buffer->id);
        alBufferData(buffer->id, AL_FORMAT_MONO16, clip.samples.data(),
                     static_cast<ALsizei>(clip.samples.size() * sizeof(std::int16_t)), clip.rate);
        clip.playable = std::move(buffer);
    }
    return static_cast<AlBuffer&>(*clip.playable).id;
}

// A free voice, else the one that started longest ago.
ALuint take_voice() {
    Audio& a = audio();
    for (int k = 0; k < kVoices; ++k) {
        const int v = (a.next_voice + k) % kVoices;
        ALint state = AL_STOPPED;
        alGetSourcei(a.voices[v], AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            a.next_voice = (v + 1) % kVoices;
            return a.voices[v];
        }
    }
    const ALuint voice = a.voices[a.next_voice];
    a.next_voice = (a.next_voice + 1) % kVoices;
    alSourceStop(voice);
    return voice;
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
        if (a.device) a.context = alcCreateContext(a.device, nullptr);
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
    alGenSources(kVoices, a.voices);
    if (alGetError() != AL_NO_ERROR) {
        say_silent("the audio device gives no voices");
        close_sound_device();
        return;
    }
    for (const ALuint voice : a.voices) alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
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
    // On a half circle in front of the listener, one unit away: -1 is hard left, +1 hard
    // right, 0 straight ahead and so equal on both sides.
    const float half = kDisplayWidth * 0.5f;
    const float pan = std::clamp((static_cast<float>(x) - half) / half, -1.0f, 1.0f);
    const ALuint voice = take_voice();
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer_of(*sound)));
    alSource3f(voice, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
    alSourcePlay(voice);
}

void set_sound_muted(bool muted) {
    Audio& a = audio();
    a.muted = muted;
    // The listener's gain silences what is still playing too; OpenAL Soft fades the change
    // over a few milliseconds, so muting never clicks.
    if (a.usable) alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
}

bool sound_muted() { return audio().muted; }

}  // namespace platform
