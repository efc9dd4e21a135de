// The real backend's sound, through OpenAL Soft: mono clips on a few voices and two engine
// loops, each panned to the left or right by where it happens on the display. The game
// thread never talks to OpenAL Soft, whose calls may wait until the mixer ends its period:
// it only puts requests in a queue of fixed size. A sound thread of ours takes them out in
// order and does everything else: it picks the voices, fits each sound into the mix, starts
// it, and moves gains by small steps (fades of taken voices, the engines, muting).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/common/backend.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "platform/x11/x11_sound_clip.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Sounds heard at once. A match makes at most two explosions, the game-over sting, three
// shots and a few pings at once; more than eight take a voice (see SoundImportance).
constexpr int kVoices = 8;
// Slots besides the heard voices, for taken voices to fade out in.
constexpr int kSlots = 2 * kVoices;

// The mix stays at or below -1.3 dB of full scale in each channel, between samples too, a
// little under the -1 dBTP the game promises (the clips' envelopes allow for the error of
// their true peaks).
constexpr float kPeakLimit = 0.861f;

// The game keeps a busy stretch, such as a rout where blasts follow each other every two
// seconds, from getting louder and louder: a new sound whose start finds more than
// kCrowdEase of energy heard of late (see Audio::crowd) starts quieter, its power
// scaled by kCrowdEase over that energy. One explosion is 0.03; a shot 0.002, a ping 0.001
// (each at its gain in the mix), so shots and pings a fraction of a second apart, or two
// explosions ten seconds apart, are not touched; explosions two seconds apart settle about
// 4 dB lower, for a few seconds after an explosion the shots and pings start up to 5 dB
// lower, and after seconds of pings an explosion about 1 dB.
// Measured over whole matches, this brings a rout on arena 3 from -18.9 to -21.0 LUFS and
// a typical match on arena 2 from -21.0 to -21.9.
constexpr float kCrowdEase = 0.007f;
constexpr double kCrowdMemorySeconds = 3.0;

// Panning: the louder channel's share of a sound at the display's edge, 13 dB above the
// other channel; a sound at the players' starts (an eighth of the way in) is 8.5 dB apart.
// The channels' gains are the cosine and sine of one angle, so a sound is equally loud
// everywhere.
constexpr float kEdgeSeparationDb = 13.0f;

// OpenAL Soft moves a gain to a new value over one mixing period: 21 ms at its default,
// but 1.3 ms on a device that runs 64-frame periods, where a voice silenced at once clicks.
// So the sound thread lowers a taken voice, and mutes, in kFadeSteps steps at least kTick apart:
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

// What the game thread asks of the sound thread.
struct Request {
    enum class Kind : std::uint8_t { play, engine, mute, unmute };
    Kind kind = Kind::play;
    SoundRef clip;      // play, engine
    int x = 0;          // play, engine
    int engine = 0;     // engine
    Clock::time_point at;  // engine: the frame that ran it
};

// Requests in the order the game made them: one thread (the game's) puts them in, the
// sound thread takes them out, and neither ever waits for the other. Fixed in size, so
// putting one in allocates nothing; a slot taken out is left without a clip, so putting
// one in never frees a clip either.
class RequestQueue {
public:
    static constexpr std::size_t kSize = 256;

    // False, and nothing put in, when fewer than `spare` + 1 slots are free.
    bool put(Request&& r, std::size_t spare) {
        const std::size_t in = in_.load(std::memory_order_relaxed);
        if (in - out_.load(std::memory_order_acquire) + spare >= kSize) return false;
        slots_[in % kSize] = std::move(r);
        in_.store(in + 1, std::memory_order_release);
        return true;
    }
    bool take(Request& r) {
        const std::size_t out = out_.load(std::memory_order_relaxed);
        if (out == in_.load(std::memory_order_acquire)) return false;
        r = std::move(slots_[out % kSize]);
        out_.store(out + 1, std::memory_order_release);
        return true;
    }

private:
    Request slots_[kSize];
    std::atomic<std::size_t> in_{0}, out_{0};
};

// The sound thread looks for requests every kPoll while the game has asked for anything in
// the last kAwake, else every kIdlePoll; the game never wakes it. Waking a thread costs the
// waker: measured, 10 us a play on average and up to 200 us on a busy machine, against
// 2 us and 5 us without; even waking it only for the first sound after a quiet spell cost
// that sound up to 210 us. A sound starts that much later, within about one of OpenAL
// Soft's mixing periods (21 ms at its default) that it waits for anyway; the mixer itself
// wakes as often as the idle sound thread.
constexpr auto kPoll = std::chrono::milliseconds(4);
constexpr auto kIdlePoll = std::chrono::milliseconds(20);
constexpr auto kAwake = std::chrono::seconds(10);

// Plays leave a few slots for muting: a key the player pressed is never lost to a queue
// full of sounds (nor is it when even those are taken; see the sound thread's loop).
constexpr std::size_t kSpareForMutes = 16;

struct Audio {
    bool tried = false;   // the device was asked for once; never again
    std::atomic<bool> usable{false};  // sounds are played; the sound thread may end it
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Clock::duration period{};  // one mixing period of the device
    int reach = 1;             // envelope blocks a voice may stand off where the clock says

    // The game thread's side.
    bool asked_muted = false;              // what the game last asked
    std::atomic<bool> muted_wish{false};   // the same, for the sound thread
    RequestQueue requests;
    std::atomic<bool> quit{false};
    std::thread sound_thread;

    // The sound thread's own, once it runs.
    bool muted = false;
    int mute_step = 0;  // the listener's fade: 0 heard to kFadeSteps silent, then all stopped
    Clock::time_point muted_at;  // when the listener's fade reached 0
    Clock::time_point next_tick;  // no fade steps before then
    Clock::time_point last_request;  // when the sound thread last took one
    Voice voices[kSlots];
    Engine engines[kEngines];
    unsigned long plays = 0;
    // How much has been heard of late: the energy of each sound started, at the gain it
    // started with, fading over kCrowdMemorySeconds. A sound that starts into a crowd above
    // kCrowdEase is started quieter (see crowd_gain).
    float crowd = 0.0f;
    Clock::time_point crowd_at;  // when `crowd` was last brought up to date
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

// One small step of everything that fades: taken voices, engines, the listener. Returns
// how long it may be until the next step: a tick while anything is on its way, until an
// engine's hold runs out while engines only run, else as long as the sound thread likes.
Clock::duration fade_step(Audio& a, Clock::time_point now) {
    bool busy = false;
    Clock::duration sleep = Clock::duration::max();
    for (Voice& v : a.voices) {
        if (!v.fading || v.fade_step > kFadeSteps) continue;
        busy = true;
        if (v.fade_step < kFadeSteps) {
            ++v.fade_step;
            v.sources.gains(v.clip->gain * v.gain * static_cast<float>(kFadeSteps - v.fade_step) / kFadeSteps,
                            v.pan);
            if (v.fade_step == kFadeSteps) v.silent_at = now;
        } else if (now - v.silent_at > a.period + kTick) {
            // The mixer has carried the last step out: stopping it now cuts nothing heard.
            ++v.fade_step;
            v.sources.stop();
            v.fading = false;
            v.clip.reset();
        }
    }
    for (Engine& e : a.engines) {
        const bool wanted = e.clip && !a.muted && now - e.last_run < kEngineHold;
        if (wanted && !e.running) {
            e.sources.stop();
            e.sources.set(*e.clip->ready);
            e.sources.gains(0.0f, pan_at(e.x));
            e.sources.play();
            e.running = true;
        }
        if (!e.running) continue;
        if (wanted && e.level == kEngineFull) {
            // Steady: only its place may change, and its hold is watched.
            if (e.x != e.applied_x) {
                e.sources.gains(e.clip->gain, pan_at(e.x));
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
            e.sources.stop();
            e.running = false;
            continue;
        }
        e.sources.gains(e.clip->gain * static_cast<float>(e.level) / kEngineFull, pan_at(e.x));
        e.applied_x = e.x;
    }
    if (a.muted && a.mute_step <= kFadeSteps) {
        busy = true;
        if (a.mute_step < kFadeSteps) {
            ++a.mute_step;
            alListenerf(AL_GAIN, static_cast<float>(kFadeSteps - a.mute_step) / kFadeSteps);
            if (a.mute_step == kFadeSteps) a.muted_at = now;
        } else if (now - a.muted_at > a.period + kTick) {
            // Silent now: what was muted is stopped, never resumed.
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

void prepare(const Audio& a, SoundClip& clip);
void play(Audio& a, const Request& r);
void set_muted(Audio& a, bool muted);

void run_engine_request(Audio& a, Request& r) {
    if (a.muted) return;
    if (!r.clip->ready) prepare(a, *r.clip);
    Engine& e = a.engines[r.engine];
    // A new loop takes over once the old one has faded out.
    if (e.clip != r.clip && !e.running) e.clip = std::move(r.clip);
    e.x = r.x;
    e.last_run = r.at;
}

// The sound thread: takes the requests in the order they came, then fades by a step when
// a step is due, and sleeps until the next step or its next look for requests.
void run_sound_thread() {
    Audio& a = audio();
    // Woken, a thread of the normal kind may take the CPU at once from the thread running,
    // the game's, which then pays for the sound thread's work (measured when the game woke
    // it: up to 1 ms on a busy machine, against 16 us as a batch thread). A batch thread
    // runs when a CPU is free, as it is between frames; nothing else changes.
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    Request r;
    while (!a.quit.load(std::memory_order_acquire)) {
        bool took = false;
        while (a.requests.take(r)) {
            switch (r.kind) {
                case Request::Kind::play: play(a, r); break;
                case Request::Kind::engine: run_engine_request(a, r); break;
                case Request::Kind::mute: set_muted(a, true); break;
                case Request::Kind::unmute: set_muted(a, false); break;
            }
            r.clip.reset();
            took = true;
        }
        // A mute the queue had no room for still counts.
        const bool wish = a.muted_wish.load(std::memory_order_acquire);
        if (wish != a.muted) set_muted(a, wish);
        const Clock::time_point now = Clock::now();
        if (took) a.last_request = now;
        Clock::duration sleep = a.next_tick - now;
        if (now >= a.next_tick) {
            sleep = fade_step(a, now);
            a.next_tick = now + kTick;
        }
        const Clock::duration look = now - a.last_request < kAwake ? kPoll : kIdlePoll;
        std::this_thread::sleep_for(std::min(sleep, look));
    }
}

void close_sound_device() {
    Audio& a = audio();
    if (a.sound_thread.joinable()) {
        a.quit.store(true, std::memory_order_release);
        a.sound_thread.join();  // within kIdlePoll
    }
    a.usable = false;
    Request left;
    while (a.requests.take(left)) left.clip.reset();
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
    // Kept from play to play (only the sound thread plays), so a play allocates nothing once
    // the longest clip has been played.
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

// Made ready on the game thread as the clip loads, before any match, or on the sound
// thread for a clip built by hand, on its first play.
void prepare(const Audio& a, SoundClip& clip) { make_clip_ready(clip, a.reach); }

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

// The most a sound starting now may play at (see kCrowdEase), with the crowd brought up
// to date.
float crowd_gain(Audio& a, Clock::time_point now) {
    a.crowd *= static_cast<float>(std::exp(-std::chrono::duration<double>(now - a.crowd_at).count() / kCrowdMemorySeconds));
    a.crowd_at = now;
    return a.crowd > kCrowdEase ? std::sqrt(kCrowdEase / a.crowd) : 1.0f;
}

// Starts a sound on a voice of its own, as loud as the mix lets it be.
void play(Audio& a, const Request& r) {
    if (a.muted || !still_connected(a)) return;
    SoundClip& sound = *r.clip;
    if (!sound.ready) prepare(a, sound);
    Voice* voice = take_voice(a, sound.importance);
    if (!voice) return;
    const Pan pan = pan_at(r.x);
    const float gain = std::min(crowd_gain(a, Clock::now()), gain_that_fits(a, sound, pan));
    a.crowd += sound.ready->energy * gain * gain;
    voice->sources.set(*sound.ready);
    voice->sources.gains(sound.gain * gain, pan);
    voice->clip = r.clip;
    voice->importance = sound.importance;
    voice->started = ++a.plays;
    voice->started_at = Clock::now();
    voice->ends_at = voice->started_at + a.period * 4 + std::chrono::milliseconds(100) +
                     std::chrono::microseconds(static_cast<long long>(sound.samples.size()) * 1000000 / sound.rate);
    voice->gain = gain;
    voice->pan = pan;
    voice->fading = false;
    voice->sources.play();
}

void set_muted(Audio& a, bool muted) {
    if (a.muted == muted) return;
    a.muted = muted;
    a.mute_step = 0;
    if (!muted) {
        alListenerf(AL_GAIN, 1.0f);
        return;
    }
    // An engine muted is not resumed on unmuting: only the frames that run it after that.
    for (Engine& e : a.engines) e.last_run = {};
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
    a.sound_thread = std::thread(run_sound_thread);
}

void make_ready(SoundClip& clip) {
    Audio& a = audio();
    if (!a.usable) return;
    prepare(a, clip);
}

}  // namespace backend

// The game's side: each call only puts a request in the queue. All of them are called from
// the game's thread alone.

void play_sound(const SoundRef& sound, int x) {
    Audio& a = audio();
    if (!sound || a.asked_muted || !a.usable.load(std::memory_order_relaxed)) return;
    // Lost when the queue is full, which takes a sound thread stalled for seconds.
    a.requests.put({Request::Kind::play, sound, x, 0, {}}, kSpareForMutes);
}

void run_engine(int engine, const SoundRef& sound, int x) {
    Audio& a = audio();
    if (!sound || a.asked_muted || !a.usable.load(std::memory_order_relaxed) || engine < 0 || engine >= kEngines) {
        return;
    }
    a.requests.put({Request::Kind::engine, sound, x, engine, Clock::now()}, kSpareForMutes);
}

void set_sound_muted(bool muted) {
    Audio& a = audio();
    if (a.asked_muted == muted) return;
    a.asked_muted = muted;
    a.muted_wish.store(muted, std::memory_order_release);
    if (!a.usable.load(std::memory_order_relaxed)) return;
    a.requests.put({muted ? Request::Kind::mute : Request::Kind::unmute, nullptr, 0, 0, {}}, 0);
}

bool sound_muted() { return audio().asked_muted; }

}  // namespace platform
