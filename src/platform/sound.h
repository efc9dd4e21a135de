// Sound effects: short clips played once, panned by where they happen on the display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a sound backend keeps for one clip it has played (an OpenAL buffer). Made on the
// clip's first play, released with the clip.
struct Playable {
    virtual ~Playable() = default;
};

// A mono clip of signed 16-bit samples.
struct SoundClip {
    std::string name;  // the path it was loaded from, as given
    int rate = 0;      // samples per second
    std::vector<std::int16_t> samples;
    mutable std::unique_ptr<Playable> playable;  // the backend's own
};
using SoundRef = std::shared_ptr<SoundClip>;

// Decodes the bytes of a WAV file holding mono 16-bit PCM. Null for anything else (another
// format, a cut-off file, no samples); never throws.
SoundRef decode_wav(const std::uint8_t* data, std::size_t size);

// Loads the clip at `path` (see open_file_stream). Null when the path cannot be opened or
// does not decode; the caller may still hand that null to play_sound, which ignores it.
// The first load opens the audio device. Without a usable one the game plays on silently
// and stderr gets one line saying so.
SoundRef load_sound(const std::string& path);

// Starts `sound` once and returns at once: it never waits on the audio device, so a frame
// is never held up. `x` is where it happens on the display: 0 (the left edge) is heard on
// the left, half the display's width on both sides equally, the right edge on the right;
// places off the display count as its nearest edge. Clips overlap freely. Does nothing when
// muted, for a null clip, or without an audio device; a device lost while the game runs
// is noted once on stderr and the game plays on silently.
void play_sound(const SoundRef& sound, int x);

// Mutes (true) or unmutes every sound, those still playing included. Unmuted at start.
void set_sound_muted(bool muted);
bool sound_muted();

}  // namespace platform
