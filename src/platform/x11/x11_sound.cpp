// The real backend's sound, through OpenAL Soft: mono clips on a few voices and two engine
// loops, each panned to the left or right by where it happens on the display. The game
// thread only hands requests over; OpenAL Soft's own thread mixes, and a small fader thread
// of ours moves gains by small steps (fades of taken voices, the engines, muting), so a
// sound never holds up a frame.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/common/backend.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace platform {

// A clip as the mixer plays it: two stereo buffers, the clip in the left channel with the
// right one silent and the other way round, so a voice pans by the gains of two sources
// and a play copies nothing; and how loud the clip gets, block by block, for the mix's
// peak check.
struct SoundReady {
    ALuint left_only = 0;
    ALuint right_only = 0;
    // The largest magnitude (between samples too) within each block of kEnvelopeBlock
    // samples and the blocks around it within the mixer's uncertainty (see Audio::reach),
    // at the clip's gain.
    std::vector<float> envelope;
    ~SoundReady();
};

namespace {

using Clock = std::chrono::steady_clock;

// Sounds heard at once. A match makes at most two explosions, the game-over sting, three
// shots and a few pings at once; more than eight take a voice (see SoundImportance).
constexpr int kVoices = 8;
// Slots besides the heard voices, for taken voices to fade out in.
constexpr int kSlots = 2 * kVoices;

// The mix stays at or below -1.3 dB of full scale in each channel, between samples too, a
// little under the -1 dBTP the game promises; the clips' peaks are taken 3% (0.25 dB) above
// their measured true peaks, for the interpolation's own error.
constexpr float kPeakLimit = 0.861f;
constexpr float kBetweenSamples = 1.03f;
constexpr int kEnvelopeMs = 10;
constexpr int kEnvelopeBlock = 48000 * kEnvelopeMs / 1000;  // at the clips' rate

// Panning: the louder channel's share of a sound at the display's edge, 13 dB above the
// other channel; a sound at the players' starts (an eighth of the way in) is 8.5 dB apart.
// The channels' gains are the cosine and sine of one angle, so a sound is equally loud
// everywhere.
constexpr float kEdgeSeparationDb = 13.0f;

// OpenAL Soft moves a gain to a new value over one mixing period: 21 ms at its default,
// but 1.3 ms on a device that runs 64-frame periods, where a voice silenced at once clicks.
// So the fader lowers a taken voice, and mutes, in kFadeSteps steps at least kTick apart:
// over at least 12 ms whatever the period, each step smoothed by the mixer.
constexpr int kFadeSteps = 12;
constexpr auto kTick = std::chrono::milliseconds(1);
// Engines fade in over at least 80 ms and out over 150 ms, and go a while after the last
// frame that ran them (seven frames: a late frame or two never breaks the sound).
constexpr int kEngineInSteps = 80;
constexpr int kEngineOutSteps = 150;
constexpr auto kEngineHold = std::chrono::milliseconds(120);

struct Pan {
    float left = 0.0f, right = 0.0f;
};

Pan pan_at(int x) {
    const float half = kDisplayWidth * 0.5f;
    const float across = std::clamp((static_cast<float>(x) - half) / half, -1.0f, 1.0f);
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    const float edge = std::atan(std::pow(10.0f, kEdgeSeparationDb / 20.0f));
    const float angle = quarter + (edge - quarter) * across;
    return {std::cos(angle), std::sin(angle)};
}

// Two sources, one for each channel's buffer, started together.
struct Pair {
    ALuint left = 0, right = 0;
    void play() const {
        const ALuint both[] = {left, right};
        alSourcePlayv(2, both);
    }
    void stop() const {
        const ALuint both[] = {left, right};
        alSourceStopv(2, both);
    }
    void set(const SoundReady& ready) const {
        alSourcei(left, AL_BUFFER, static_cast<ALint>(ready.left_only));
        alSourcei(right, AL_BUFFER, static_cast<ALint>(ready.right_only));
    }
    void gains(float gain, Pan pan) const {
        alSourcef(left, AL_GAIN, gain * pan.left);
        alSourcef(right, AL_GAIN, gain * pan.right);
    }
};

struct Voice {
    Pair sources;
    SoundRef clip;  // kept while it may play
    SoundImportance importance = SoundImportance::normal;
    unsigned long started = 0;  // when it last started, in plays
    Clock::time_point started_at;
    Clock::time_point ends_at;  // surely done by then: its length, the device's buffer and more
    float gain = 0.0f;          // of its clip's own, as it fitted the mix; 0 to 1
    Pan pan;
    bool fading = false;  // taken: fading out, no longer heard
    int fade_step = 0;
    Clock::time_point silent_at;  // when its fade reached 0
};

struct Engine {
    Pair sources;
    SoundRef clip;
    int x = 0;
    Clock::time_point last_run;
    bool running = false;  // its sources play
    int level = 0;         // 0 silent to kEngineInSteps * kEngineOutSteps full
    int applied_x = 0;     // where its gains last placed it
    Clock::time_point silent_at;
};
constexpr int kEngineFull = kEngineInSteps * kEngineOutSteps;

struct Audio {
    bool tried = false;   // the device was asked for once; never again
    bool usable = false;  // sounds are played
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Clock::duration period{};  // one mixing period of the device
    int reach = 1;             // envelope blocks a voice may stand off where the clock says

    std::mutex lock;  // everything below, and OpenAL calls that must not interleave
    std::condition_variable wake;
    bool muted = false;
    int mute_step = 0;  // the listener's fade: 0 heard to kFadeSteps silent, then all stopped
    Clock::time_point muted_at;  // when the listener's fade reached 0
    bool quit = false;
    Voice voices[kSlots];
    Engine engines[kEngines];
    unsigned long plays = 0;
    std::thread fader;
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

// What one tick of the fader does to OpenAL, planned with the lock held and done without
// it: the game thread never waits while the fader talks to the mixer, which may block
// until the mixer ends its period.
struct FadeWork {
    struct Gain {
        Pair sources;
        float gain;
        Pan pan;
    };
    struct Start {
        Pair sources;
        SoundRef clip;
        Pan pan;
    };
    std::vector<Gain> gains;
    std::vector<Start> starts;
    std::vector<Pair> stops;
    std::vector<Voice*> freed;  // voices free once their stop is done
    float listener = -1.0f;     // the listener's gain, when it changes

    void clear() {
        gains.clear();
        starts.clear();
        stops.clear();
        freed.clear();
        listener = -1.0f;
    }
    void run() const {
        for (const Pair& p : stops) p.stop();
        for (const Start& s : starts) {
            s.sources.stop();
            s.sources.set(*s.clip->ready);
            s.sources.gains(0.0f, s.pan);
            s.sources.play();
        }
        for (const Gain& g : gains) g.sources.gains(g.gain, g.pan);
        if (listener >= 0.0f) alListenerf(AL_GAIN, listener);
    }
};

// Everything that fades, one small step per tick: taken voices, engines, the listener.
// Plans the tick's work and returns how long the fader may sleep after it: a tick while
// anything is on its way, until an engine's hold runs out while engines only run, else
// until woken. Called with the lock held.
Clock::duration plan_fades(Audio& a, Clock::time_point now, FadeWork& work) {
    bool busy = false;
    Clock::duration sleep = Clock::duration::max();
    for (Voice& v : a.voices) {
        if (!v.fading || v.fade_step > kFadeSteps) continue;
        busy = true;
        if (v.fade_step < kFadeSteps) {
            ++v.fade_step;
            work.gains.push_back(
                {v.sources, v.clip->gain * v.gain * static_cast<float>(kFadeSteps - v.fade_step) / kFadeSteps, v.pan});
            if (v.fade_step == kFadeSteps) v.silent_at = now;
        } else if (now - v.silent_at > a.period + kTick) {
            // The mixer has carried the last step out: stopping it now cuts nothing heard.
            ++v.fade_step;
            work.stops.push_back(v.sources);
            work.freed.push_back(&v);
        }
    }
    for (Engine& e : a.engines) {
        const bool wanted = e.clip && !a.muted && now - e.last_run < kEngineHold;
        if (wanted && !e.running) {
            work.starts.push_back({e.sources, e.clip, pan_at(e.x)});
            e.running = true;
        }
        if (!e.running) continue;
        if (wanted && e.level == kEngineFull) {
            // Steady: only its place may change, and its hold is watched.
            if (e.x != e.applied_x) {
                work.gains.push_back({e.sources, e.clip->gain, pan_at(e.x)});
                e.applied_x = e.x;
            }
            sleep = std::min(sleep, e.last_run + kEngineHold - now);
            continue;
        }
        busy = true;
        if (wanted) {
            e.level = std::min(kEngineFull, e.level + kEngineOutSteps);
        } else if (e.level > 0) {
            e.level = std::max(0, e.level - kEngineInSteps);
            if (e.level == 0) e.silent_at = now;
        } else if (now - e.silent_at > a.period + kTick) {
            work.stops.push_back(e.sources);
            e.running = false;
            continue;
        }
        work.gains.push_back({e.sources, e.clip->gain * static_cast<float>(e.level) / kEngineFull, pan_at(e.x)});
        e.applied_x = e.x;
    }
    if (a.muted && a.mute_step <= kFadeSteps) {
        busy = true;
        if (a.mute_step < kFadeSteps) {
            ++a.mute_step;
            work.listener = static_cast<float>(kFadeSteps - a.mute_step) / kFadeSteps;
            if (a.mute_step == kFadeSteps) a.muted_at = now;
        } else if (now - a.muted_at > a.period + kTick) {
            // Silent now: what was muted is stopped, never resumed. Rare, so done here, with
            // the lock held, where no play can start in between.
            ++a.mute_step;
            for (Voice& v : a.voices) {
                v.sources.stop();
                v.fading = false;
                v.clip.reset();
            }
            for (Engine& e : a.engines) {
                e.sources.stop();
                e.running = false;
                e.level = 0;
            }
        }
    }
    return busy ? Clock::duration(kTick) : std::max(sleep, Clock::duration(kTick));
}

void run_fader() {
    Audio& a = audio();
    FadeWork work;
    std::unique_lock<std::mutex> hold(a.lock);
    while (!a.quit) {
        work.clear();
        const Clock::duration sleep = plan_fades(a, Clock::now(), work);
        hold.unlock();
        work.run();
        hold.lock();
        for (Voice* v : work.freed) {
            v->fading = false;
            v->clip.reset();
        }
        if (a.quit) break;
        if (sleep == Clock::duration::max()) {
            a.wake.wait(hold);
        } else {
            a.wake.wait_for(hold, sleep);
        }
    }
}

void close_sound_device() {
    Audio& a = audio();
    if (a.fader.joinable()) {
        {
            std::lock_guard<std::mutex> hold(a.lock);
            a.quit = true;
        }
        a.wake.notify_all();
        a.fader.join();
    }
    a.usable = false;
    if (a.context) {
        for (Voice& v : a.voices) {
            v.sources.stop();
            alDeleteSources(1, &v.sources.left);
            alDeleteSources(1, &v.sources.right);
            v.clip.reset();
        }
        for (Engine& e : a.engines) {
            e.sources.stop();
            alDeleteSources(1, &e.sources.left);
            alDeleteSources(1, &e.sources.right);
            e.clip.reset();
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(a.context);
        a.context = nullptr;
    }
    // Closing lets a device that writes a file (the wave driver) finish it properly.
    if (a.device) alcCloseDevice(a.device);
    a.device = nullptr;
}

// A slot for a new sound of `importance`, or null when every voice is heard and none
// matters less than it (or as little, and not unbroken), or no slot is free.
Voice* take_voice(Audio& a, SoundImportance importance) {
    Voice* least = nullptr;
    int heard = 0;
    const Clock::time_point now = Clock::now();
    for (Voice& v : a.voices) {
        if (v.fading || !v.clip) continue;
        // Ended by the clock: asking OpenAL Soft costs a call a voice on every play.
        if (now >= v.ends_at) {
            v.clip.reset();
            continue;
        }
        ++heard;
        if (!least || v.importance < least->importance ||
            (v.importance == least->importance && v.started < least->started)) {
            least = &v;
        }
    }
    if (heard >= kVoices) {
        if (least->importance > importance || least->importance == SoundImportance::unbroken) return nullptr;
        least->fading = true;
        least->fade_step = 0;
        a.wake.notify_one();
    }
    for (Voice& v : a.voices) {
        if (!v.fading && !v.clip) return &v;
    }
    return nullptr;
}

// The gain, at most 1, at which `clip` panned by `pan` keeps the mix under kPeakLimit in
// both channels from now on, with every voice and engine at the most it can still reach.
float gain_that_fits(Audio& a, const SoundClip& clip, Pan pan) {
    const std::vector<float>& mine = clip.ready->envelope;
    // Kept from play to play (only the game thread plays, with the lock held), so a play
    // allocates nothing once the longest clip has been played.
    static std::vector<float> left, right;
    left.assign(mine.size(), 0.0f);
    right.assign(mine.size(), 0.0f);
    for (const Engine& e : a.engines) {
        if (!e.clip || !e.clip->ready) continue;
        // An engine can be anywhere and at any point of its loop: its loudest, in the
        // louder channel, counts on both sides.
        const std::vector<float>& loop = e.clip->ready->envelope;
        if (loop.empty()) continue;
        const float most = *std::max_element(loop.begin(), loop.end()) * pan_at(0).left;
        for (std::size_t b = 0; b < mine.size(); ++b) {
            left[b] += most;
            right[b] += most;
        }
    }
    const Clock::time_point now = Clock::now();
    for (const Voice& v : a.voices) {
        if (!v.clip) continue;
        // Where the voice stands, by the clock: asking OpenAL Soft for its offset waits
        // while the mixer mixes, and the envelope's reach covers the difference.
        const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(now - v.started_at).count();
        const std::vector<float>& theirs = v.clip->ready->envelope;
        const auto from = static_cast<std::size_t>(played / kEnvelopeMs);
        for (std::size_t b = 0; b < mine.size() && from + b < theirs.size(); ++b) {
            left[b] += v.gain * v.pan.left * theirs[from + b];
            right[b] += v.gain * v.pan.right * theirs[from + b];
        }
    }
    float fit = 1.0f;
    for (std::size_t b = 0; b < mine.size(); ++b) {
        if (mine[b] <= 0.0f) continue;
        fit = std::min(fit, (kPeakLimit - left[b]) / (mine[b] * pan.left));
        fit = std::min(fit, (kPeakLimit - right[b]) / (mine[b] * pan.right));
    }
    return std::max(fit, 0.0f);
}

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

// Prepared with the lock held (a hand-made clip on its first play) or before the fader runs.
void prepare(Audio& a, SoundClip& clip) {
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
    const auto reach = static_cast<std::size_t>(a.reach);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        float most = 0.0f;
        for (std::size_t k = b > reach ? b - reach : 0; k < blocks.size() && k <= b + reach; ++k) {
            most = std::max(most, blocks[k]);
        }
        ready->envelope[b] = most * kBetweenSamples * clip.gain;
    }
    clip.ready = std::move(ready);
}

// Whether the device still plays; a device that went away (a sound server stopped, a file
// that cannot be written) says so once, and the game goes on without sound.
bool still_connected(Audio& a) {
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(a.device, ALC_CONNECTED, 1, &connected);
    if (connected == ALC_TRUE) return true;
    a.usable = false;
    say_silent("lost the audio device");
    return false;
}

}  // namespace

SoundReady::~SoundReady() {
    if (!audio().context) return;
    alDeleteBuffers(1, &left_only);
    alDeleteBuffers(1, &right_only);
}

namespace backend {

void open_sound_device() {
    Audio& a = audio();
    if (a.tried) return;
    a.tried = true;
    {
        QuietStderr quiet;
        a.device = alcOpenDevice(nullptr);
        // The game keeps its mix under full scale itself (gain_that_fits); OpenAL Soft's
        // limiter stays whatever the user's alsoft.conf makes it.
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
    std::vector<Pair*> pairs;
    for (Voice& v : a.voices) pairs.push_back(&v.sources);
    for (Engine& e : a.engines) pairs.push_back(&e.sources);
    for (Pair* p : pairs) {
        alGenSources(1, &p->left);
        alGenSources(1, &p->right);
    }
    if (alGetError() != AL_NO_ERROR) {
        say_silent("the audio device gives no voices");
        close_sound_device();
        return;
    }
    // Each buffer's two channels go to the speakers as they are, left to left and right to
    // right; without this OpenAL Soft would place the two channels as sources of their own.
    const bool direct = alIsExtensionPresent("AL_SOFT_direct_channels");
    for (const Pair* p : pairs) {
        for (const ALuint source : {p->left, p->right}) {
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            if (direct) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
    }
    for (const Engine& e : a.engines) {
        alSourcei(e.sources.left, AL_LOOPING, AL_TRUE);
        alSourcei(e.sources.right, AL_LOOPING, AL_TRUE);
    }
    ALCint refresh = 0;
    alcGetIntegerv(a.device, ALC_REFRESH, 1, &refresh);
    a.period = std::chrono::microseconds(1000000 / std::max(refresh, 1));
    // Where a voice stands is told by the clock since it was started; the mixer joins a new
    // sound at its next period and runs ahead of the clock by the device's buffer (a few
    // periods): each envelope block counts the blocks that far on either side.
    const auto period_ms = std::chrono::duration_cast<std::chrono::milliseconds>(a.period).count();
    a.reach = static_cast<int>(4 * period_ms / kEnvelopeMs) + 2;
    alListenerf(AL_GAIN, 1.0f);
    a.usable = true;
    a.fader = std::thread(run_fader);
}

void make_ready(SoundClip& clip) {
    Audio& a = audio();
    if (!a.usable) return;
    std::lock_guard<std::mutex> hold(a.lock);
    prepare(a, clip);
}

}  // namespace backend

void play_sound(const SoundRef& sound, int x) {
    Audio& a = audio();
    if (!sound || !a.usable) return;
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.muted || !still_connected(a)) return;
    if (!sound->ready) prepare(a, *sound);
    Voice* voice = take_voice(a, sound->importance);
    if (!voice) return;
    const Pan pan = pan_at(x);
    const float gain = gain_that_fits(a, *sound, pan);
    voice->sources.set(*sound->ready);
    voice->sources.gains(sound->gain * gain, pan);
    voice->clip = sound;
    voice->importance = sound->importance;
    voice->started = ++a.plays;
    voice->started_at = Clock::now();
    voice->ends_at = voice->started_at + a.period * 4 + std::chrono::milliseconds(100) +
                     std::chrono::microseconds(static_cast<long long>(sound->samples.size()) * 1000000 / sound->rate);
    voice->gain = gain;
    voice->pan = pan;
    voice->fading = false;
    voice->sources.play();
}

void run_engine(int engine, const SoundRef& sound, int x) {
    Audio& a = audio();
    if (!sound || !a.usable || engine < 0 || engine >= kEngines) return;
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.muted) return;
    if (!sound->ready) prepare(a, *sound);
    Engine& e = a.engines[engine];
    // A new loop takes over once the old one has faded out.
    if (e.clip != sound && !e.running) e.clip = sound;
    e.x = x;
    const bool waking = Clock::now() - e.last_run >= kEngineHold;
    e.last_run = Clock::now();
    if (waking) a.wake.notify_one();
}

void set_sound_muted(bool muted) {
    Audio& a = audio();
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.muted == muted) return;
    a.muted = muted;
    if (!a.usable) return;
    if (muted) {
        a.mute_step = 0;
        a.wake.notify_one();
        return;
    }
    a.mute_step = 0;
    alListenerf(AL_GAIN, 1.0f);
}

bool sound_muted() {
    Audio& a = audio();
    std::lock_guard<std::mutex> hold(a.lock);
    return a.muted;
}

}  // namespace platform
