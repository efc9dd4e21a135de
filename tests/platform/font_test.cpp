// The built-in font: which codes have glyphs, and where capitals and descenders stand.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/common/font.h"
#include "support/screen_glyphs.h"

namespace {

using platform::glyph_rows;
using platform::kGlyphHeight;

// The first and last rows with a set pixel, or {-1, -1} for a blank glyph.
std::pair<int, int> inked_rows(int code) {
    const std::uint8_t* rows = glyph_rows(code);
    int first = -1, last = -1;
    for (int r = 0; r < kGlyphHeight; ++r) {
        if (rows[r] == 0) continue;
        if (first < 0) first = r;
        last = r;
    }
    return {first, last};
}

TEST(Font, GlyphsExactlyForCodes32To127) {
    for (int code : {-1, 0, 10, 31, 128, 200, 255, 256}) EXPECT_EQ(glyph_rows(code), nullptr) << code;
    for (int code = 32; code <= 127; ++code) EXPECT_NE(glyph_rows(code), nullptr) << code;
}

TEST(Font, CapitalsAndDigitsStandOnRows2To10) {
    const std::string tall = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : tall) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(inked_rows(c), (std::pair<int, int>{2, 10}));
    }
}

TEST(Font, DescendersReachRow12AndNoFurther) {
    for (char c : std::string("gjpqy")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(inked_rows(c).second, 12);
    }
    // Lower case without descenders sits on the capitals' baseline, x-height letters start
    // lower than the capitals.
    for (char c : std::string("acemnorsuvwxz")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(inked_rows(c), (std::pair<int, int>{5, 10}));
    }
    for (int code = 32; code <= 127; ++code) EXPECT_LE(inked_rows(code).second, 12) << code;
}

TEST(Font, SpaceIsBlankAndEveryOtherPrintableGlyphIsItsOwn) {
    EXPECT_EQ(inked_rows(' ').first, -1);
    std::set<std::string> seen;
    for (int code = 33; code <= 126; ++code) {
        const std::uint8_t* rows = glyph_rows(code);
        EXPECT_NE(inked_rows(code).first, -1) << code;
        EXPECT_TRUE(seen.insert(std::string(rows, rows + kGlyphHeight)).second)
            << "glyph " << code << " repeats another";
    }
}

// The glyph as a picture, one string a row, '#' a set pixel, the leftmost pixel first.
std::vector<std::string> picture(int code) {
    const std::uint8_t* rows = glyph_rows(code);
    std::vector<std::string> out;
    for (int r = 0; r < kGlyphHeight; ++r) {
        std::string line;
        for (int col = 0; col < platform::kGlyphWidth; ++col) line += (rows[r] & (0x80 >> col)) ? '#' : '.';
        out.push_back(line);
    }
    return out;
}

// Written out here rather than taken from the font, so a glyph drawn mirrored, flipped or
// shifted cannot pass: R reads differently every way round.
TEST(Font, TheRIsDrawnPixelForPixel) {
    const std::vector<std::string> expected = {
        "........", "........",
        ".####...",
        ".#...#..",
        ".#...#..",
        ".#...#..",
        ".####...",
        ".#.#....",
        ".#..#...",
        ".#...#..",
        ".#...#..",
        "........", "........", "........", "........", "........",
    };
    EXPECT_EQ(picture('R'), expected);
}

// Every glyph the screens show, pixel for pixel against the sheet written out in
// tests/support, which the screen tests draw their expected pictures from.
TEST(Font, TheScreensGlyphsAreDrawnAsWrittenOut) {
    for (const std::string_view band : screen_glyphs::kBandChars) {
        for (const char c : band) {
            SCOPED_TRACE(std::string(1, c));
            for (int r = 0; r < kGlyphHeight; ++r) {
                std::string written;
                for (int col = 0; col < platform::kGlyphWidth; ++col) written += screen_glyphs::sets(c, col, r) ? '#' : '.';
                EXPECT_EQ(picture(c)[r], written) << "row " << r;
            }
        }
    }
}

// Capitals with a stem down their left side have it in the left half of the cell, on every
// row from the top of the capital to the baseline; L has nothing in its right half above
// its foot.
TEST(Font, LeftStemsStandOnTheLeft) {
    for (char c : std::string("BDEFHKLMNPR")) {
        SCOPED_TRACE(std::string(1, c));
        for (int r = 2; r <= 10; ++r) EXPECT_EQ(picture(c)[r].substr(0, 2), ".#") << "row " << r;
    }
    for (int r = 2; r <= 9; ++r) EXPECT_EQ(picture('L')[r], ".#......") << "row " << r;
    EXPECT_EQ(picture('L')[10], ".#####..");
}

}  // namespace
