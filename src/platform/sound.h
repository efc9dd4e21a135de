// Sound effects: short clips played once and engine loops, panned by where they happen on
// the display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How much a clip matters when more sounds play at once than the backend has voices for
// (eight in the real one): a new sound takes the voice of the least important sound playing,
// the one that started first among equals, which fades out over a few milliseconds instead
// of stopping with a click. It never takes the voice of a sound that matters more than
// itself, nor that of an unbroken one: then the new sound is not played.
enum class SoundImportance { minor, normal, major, unbroken };

// What a backend makes ready of a clip so that starting it costs next to nothing: its own
// type, defined by each backend.
struct SoundReady;

// A mono clip of signed 16-bit samples.
struct SoundClip {
    std::string name;  // the path it was loaded from, as given
    int rate = 0;      // samples per second
    std::vector<std::int16_t> samples;
    SoundImportance importance = SoundImportance::normal;
    float gain = 1.0f;  // how loud it plays: 1 as its samples are
    // Made by load_sound; a clip built by hand is made ready on its first play instead.
    std::shared_ptr<SoundReady> ready;
};
using SoundRef = std::shared_ptr<SoundClip>;

// Decodes the bytes of a WAV file holding mono 16-bit PCM. Null for anything else (another
// format, a cut-off file, no samples); never throws.
SoundRef decode_wav(const std::uint8_t* data, std::size_t size);

// Loads the clip at `path` (see open_file_stream), to be played with `importance`, and
// makes it ready to play: everything a play needs is done here, before any match. Null
// when the path cannot be opened or does not decode; the caller may still hand that null
// to play_sound, which ignores it. The first load opens the audio device. Without a usable
// one the game plays on silently and stderr gets one line saying so.
SoundRef load_sound(const std::string& path, SoundImportance importance = SoundImportance::normal,
                    float gain = 1.0f);

// Starts `sound` once and returns at once: it hands the sound to a thread of the backend's
// own, never waits on the audio device nor on that thread, and copies no samples, so a
// frame is never held up (a few microseconds). `x` is where it happens on the display: 0
// (the left edge) is heard mostly on the left (13 dB louder than on the right), half the
// display's width on both sides equally, the right edge mostly on the right; places off the
// display count as its nearest edge. A sound is as loud wherever it is placed. Clips
// overlap, up to the voices the backend has (see SoundImportance). The mix never goes above
// -1 dB of full scale, between samples too: a sound that would take it there with what
// already plays is started quieter, just enough, so sounds that start together should be
// started the most important first. A sound that starts while much has been heard in the
// last few seconds (blasts following blasts) is started quieter too, so a busy stretch does
// not grow louder and louder. Does nothing when muted, for a null clip, or without an audio
// device; a device lost while the game runs is noted once on stderr and the game plays on
// silently. play_sound, run_engine and set_sound_muted are called from one thread, the
// game's.
void play_sound(const SoundRef& sound, int x);

// Keeps engine `engine` (0 or 1) running with the loop `sound`, panned to `x` as play_sound
// pans: called once a frame while the engine's tank drives. An engine fades in when it
// starts, follows `x`, and fades out on its own a few frames after the last call (so a
// paused or finished match falls silent with no call at all); neither end clicks. Engines
// sound well below every other sound. Does nothing when muted, for a null clip or without
// an audio device.
void run_engine(int engine, const SoundRef& sound, int x);
constexpr int kEngines = 2;

// Mutes (true) or unmutes every sound, engines and those still playing included: they fade
// out within a few milliseconds and are not resumed on unmuting. Unmuted at start.
void set_sound_muted(bool muted);
bool sound_muted();

}  // namespace platform
