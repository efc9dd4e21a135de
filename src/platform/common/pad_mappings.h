// The player's own gamepad mappings (SDL's gamecontrollerdb.txt format), checked before
// GLFW reads them. Platform code only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The largest mapping file taken: SDL's whole community list is about half a megabyte.
constexpr std::size_t kMaxPadMappingBytes = 4 * 1024 * 1024;

// What is kept of a mapping file.
struct PadMappings {
    std::string lines;       // the well-formed mapping lines, each ended by LF
    int kept = 0;            // how many
    int refused = 0;         // lines that are neither mappings, comments nor blank
    int first_refused = 0;   // the line number of the first of them (from 1), or 0
    std::string why;         // what is wrong with that line
};

// Keeps each line of `text` that is one mapping as GLFW reads it: a 32-digit hex GUID, a
// name of 1 to 127 bytes, then fields "name:value" whose gamepad elements are a button
// (b), an axis (a, with an optional +/- half and ~ inversion) or a hat bit (hN.1, .2, .4 or
// .8) with indices GLFW can hold. Blank lines and lines starting with '#' are passed over
// quietly; anything else is refused and counted. A UTF-8 byte order mark before the first
// line is passed over. GLFW never sees a refused line, so no byte of the file can lead it
// astray.
PadMappings filter_pad_mappings(std::string_view text);

}  // namespace platform
