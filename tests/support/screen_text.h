// Reads a line of text off a picture through the glyph sheet of screen_glyphs.h: a test
// that reads what a screen says, without knowing beforehand where the line starts.
#pragma once

#include <string>
#include <string_view>

#include "screen_glyphs.h"

namespace screentext {

// The one line drawn where `ink(x, y)` is true inside [x0, x1) x [y0, y1): the cells of 8x16
// from the leftmost inked column on, each matched exactly against every glyph of the sheet
// (a cell with no ink is a space). Empty when nothing is inked there; "?" when the ink is
// no line of the sheet's glyphs.
template <class Ink>
std::string read_line(Ink&& ink, int x0, int y0, int x1, int y1) {
    constexpr int kWidth = 8, kHeight = 16;
    int min_x = x1, max_x = -1, min_y = y1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!ink(x, y)) continue;
            if (x < min_x) min_x = x;
            if (x > max_x) max_x = x;
            if (y < min_y) min_y = y;
        }
    }
    if (max_x < 0) return "";
    const auto inked = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 && ink(x, y); };
    // Every glyph's first set row is the sheet's first row; the first glyph's first set
    // column is not known, so each is tried.
    const int top = min_y - screen_glyphs::kFirstRow;
    for (int offset = 0; offset < kWidth; ++offset) {
        const int left = min_x - offset;
        std::string line;
        bool whole = true;
        for (int cell = left; cell <= max_x && whole; cell += kWidth) {
            char found = 0;
            for (const std::string_view chars : screen_glyphs::kBandChars) {
                for (const char c : chars) {
                    bool same = true;
                    for (int row = 0; row < kHeight && same; ++row) {
                        for (int col = 0; col < kWidth && same; ++col) {
                            same = screen_glyphs::sets(c, col, row) == inked(cell + col, top + row);
                        }
                    }
                    if (same) {
                        found = c;
                        break;
                    }
                }
                if (found) break;
            }
            if (!found) whole = false;
            line += found;
        }
        if (whole) return line;
    }
    return "?";
}

}  // namespace screentext
