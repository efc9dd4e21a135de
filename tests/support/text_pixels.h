// Where the built-in font puts the pixels of a text, for tests that build the picture a
// screen should show: each character a glyph cell, left to right, characters the font lacks
// skipped without moving the pen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// An 800x600 picture of texts as the built-in font sets them, over black, to compare a
// shown screen with. `Pixel` is the backend's own colour type.
template <class Pixel>
class Picture {
public:
    // Paints text: set glyph pixels in `colour`, the rest kept.
    Picture& text(const std::string& s, int x, int y, Pixel colour) {
        for_each_pixel(s, x, y, [&](int px, int py) { set(px, py, colour); });
        return *this;
    }
    void set(int x, int y, Pixel colour) {
        if (x >= 0 && y >= 0 && x < 800 && y < 600) pixels_[static_cast<std::size_t>(y) * 800 + x] = colour;
    }
    Pixel at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * 800 + x]; }

    // Pixels inside [x0, x1) x [y0, y1) where `shown(x, y)` differs from this picture.
    template <class Shown>
    int differences(Shown&& shown, int x0, int y0, int x1, int y1) const {
        int wrong = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) wrong += !(shown(x, y) == at(x, y));
        }
        return wrong;
    }

private:
    std::vector<Pixel> pixels_ = std::vector<Pixel>(static_cast<std::size_t>(800) * 600);
};

}  // namespace textpixels
