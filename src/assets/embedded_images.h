// The embedded image and sound files as the program registers them: names, bytes and lengths.
// Used by assets.cpp and by the tests that compare them with the committed files.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

struct EmbeddedFile {
    const char* name;           // the name after "incbin::"
    const std::uint8_t* data;   // the file's bytes, static for the whole run
    int size;                   // the file's exact length
};

// The nine registrations, in the order the program makes them. The seventh repeats
// "s_green.png" with the same bytes as the fifth; the registry keeps the first.
const std::array<EmbeddedFile, 9>& embedded_images();

// The four sound files (WAV), in the order the program registers them.
const std::array<EmbeddedFile, 11>& embedded_sounds();

}  // namespace assets
