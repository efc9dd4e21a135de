// Sound effects: short clips played once, panned by where they happen on the display.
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

// A mono clip of signed 16-bit samples.
struct SoundClip {
    std::string name;  // the path it was loaded from, as given
    int rate = 0;      // samples per second
    std::vector<std::int16_t> samples;
    SoundImportance importance = SoundImportance::normal;
};
using SoundRef = std::shared_ptr<SoundClip>;

// Decodes the bytes of a WAV file holding mono 16-bit PCM. Null for anything else (another
// format, a cut-off file, no samples); never throws.
SoundRef decode_wav(const std::uint8_t* data, std::size_t size);

// Loads the clip at `path` (see open_file_stream), to be played with `importance`. Null when
// the path cannot be opened or does not decode; the caller may still hand that null to
// play_sound, which ignores it. The first load opens the audio device. Without a usable one
// the game plays on silently and stderr gets one line saying so.
SoundRef load_sound(const std::string& path, SoundImportance importance = SoundImportance::normal);

// Starts `sound` once and returns at once: it never waits on the audio device, so a frame
// is never held up. `x` is where it happens on the display: 0 (the left edge) is heard
// mostly on the left (13 dB louder than on the right), half the display's width on both
// sides equally, the right edge mostly on the right; places off the display count as its
// nearest edge. A sound is as loud wherever it is placed. Clips overlap, up to the voices
// the backend has (see SoundImportance); the mix of everything the game can play at once
// stays below full scale. Does nothing when muted, for a null clip, or without an audio
// device; a device lost while the game runs is noted once on stderr and the game plays on
// silently.
void play_sound(const SoundRef& sound, int x);

// Mutes (true) or unmutes every sound, those still playing included. Unmuted at start.
void set_sound_muted(bool muted);
bool sound_muted();

}  // namespace platform
