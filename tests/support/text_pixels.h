// Where the built-in font puts the pixels of a text, for tests that build the picture a
// screen should show: each character a glyph cell, left to right, characters the font lacks
// skipped without moving the pen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/common/font.h"

namespace textpixels {

// Calls set(x, y) for every pixel the font sets when it writes `s` with its top left at (x, y).
template <class Set>
void for_each_pixel(const std::string& s, int x, int y, Set&& set) {
    int pen = x;
    for (const char c : s) {
        const std::uint8_t* rows = platform::glyph_rows(static_cast<unsigned char>(c));
        if (!rows) continue;
        for (int row = 0; row < platform::kGlyphHeight; ++row) {
            for (int col = 0; col < platform::kGlyphWidth; ++col) {
                if (rows[row] & (0x80 >> col)) set(pen + col, y + row);
            }
        }
        pen += platform::kGlyphWidth;
    }
}

}  // namespace textpixels
