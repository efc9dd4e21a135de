// The built-in 8x16 bitmap font, glyphs of our own design for codes 32..127.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// The 16 rows of the glyph for `code`, top to bottom, bit 0x80 the leftmost pixel; null
// for codes outside 32..127, which draw_text skips without advancing. Capitals stand on
// rows 2..10 and descenders reach row 12.
const std::uint8_t* glyph_rows(int code);

}  // namespace platform
