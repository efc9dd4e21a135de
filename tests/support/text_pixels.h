// Where the built-in font puts the pixels of a text, for tests that build the picture a
// screen should show: each character a glyph cell of 8x16, left to right, characters
// outside 32..127 skipped without moving the pen. The glyphs come from the sheet written
// out in screen_glyphs.h, not from the game's font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_glyphs.h"

namespace textpixels {

// Calls set(x, y) for every pixel the font sets when it writes `s` with its top left at (x, y).
template <class Set>
void for_each_pixel(const std::string& s, int x, int y, Set&& set) {
    constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
    int pen = x;
    for (const char c : s) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code > 127) continue;
        if (!screen_glyphs::holds(c)) ADD_FAILURE() << "no glyph of '" << c << "' in screen_glyphs.h";
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (screen_glyphs::sets(c, col, row)) set(pen + col, y + row);
            }
        }
        pen += kGlyphWidth;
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
