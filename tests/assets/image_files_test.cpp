// The committed PNG files against what the game relies on: their format, their sizes, the
// pixels that collide (the opaque sets) and the colours that are fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "support/image_facts.h"

namespace {

using assets_test::decode_committed;
using assets_test::Pixels;
using assets_test::read_committed;
using assets_test::Rgb;
using assets_test::Rgba;

// Reads four bytes from `at` as one unsigned big-endian value, the byte order PNG uses for chunk
// lengths and header fields: bytes 00 00 00 0D give 13. There is no bounds check, so the caller
// must make sure at + 3 lies inside b.
std::uint32_t big_endian(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// ---------------------------------------------------------------------------------------
// Format: 8-bit RGBA, not interlaced, of the size the loading code expects.

class ImageFormat : public testing::TestWithParam<image_facts::Facts> {};

// Reads the raw bytes before any decoding. It checks the signature in bytes 0..7, the header
// chunk's length at 8 and type at 12..15, then width at 16, height at 20 and the five one-byte
// fields at 24..28. After that it decodes the whole file at the stated size.
TEST_P(ImageFormat, IsEightBitRgbaNotInterlacedOfItsSize) {
    const image_facts::Facts& c = GetParam();
    const std::vector<std::uint8_t> b = read_committed(c.file);
    // 33 bytes covers the 8-byte signature plus the header chunk's length, type, 13 data bytes and
    // CRC (8 + 4 + 4 + 13 + 4). Every offset read below, up to 28, therefore lies inside b.
    ASSERT_GE(b.size(), 33u);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), b.begin()));
    // The header chunk comes first: length 13, "IHDR", then its fields.
    EXPECT_EQ(big_endian(b, 8), 13u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian(b, 16), static_cast<std::uint32_t>(c.file_width));
    EXPECT_EQ(big_endian(b, 20), static_cast<std::uint32_t>(c.file_height));
    // Bit depth 8 with colour type 6 gives four 8-bit channels per pixel, which is what the
    // decoded Rgba values are compared against in the rest of the file.
    EXPECT_EQ(b[24], 8) << "bit depth";
    EXPECT_EQ(b[25], 6) << "colour type RGBA";
    EXPECT_EQ(b[26], 0) << "compression";
    EXPECT_EQ(b[27], 0) << "filter method";
    EXPECT_EQ(b[28], 0) << "interlace";

    Pixels px;
    // The test fails and stops if decode_committed records a fatal failure for this file at its
    // expected size.
    ASSERT_NO_FATAL_FAILURE(decode_committed(c.file, c.file_width, c.file_height, &px));
}

// Makes one test instance per entry of image_facts::kImages, each named by image_facts::name.
INSTANTIATE_TEST_SUITE_P(EightFiles, ImageFormat, testing::ValuesIn(image_facts::kImages),
                         [](const auto& p) { return image_facts::name(p.param); });

// ---------------------------------------------------------------------------------------
// Block cells.

// The stone of cell 0, cell-local, as the description paints it: later rules win.
Rgba stone_pixel(int x, int y) {
    if (x == 24 && y == 1) return {0, 0, 0, 0};  // alpha is what matters; colour checked apart
    // The returns run in the reverse order of the description, so the first match here is the rule
    // that wins. For example, (0,24) lies on both the left edge and the bottom row and comes out
    // white, and so does (24,0).
    if (y == 0 || x == 0) return {255, 255, 255, 255};
    // This is the dark bottom row from x 1 and the dark right column for y 2..23. The corner
    // (24,24) is caught by the row test.
    if ((y == 24 && x >= 1) || (x == 24 && y >= 2 && y <= 23)) return {80, 80, 80, 255};
    // This is the inner bevel: row 23 for x 2..23 and column 23 for y 2..22. Any pixel that
    // matches none of these rules gets the face colour below.
    if ((y == 23 && x >= 2 && x <= 23) || (x == 23 && y >= 2 && y <= 22))
        return {123, 120, 120, 255};
    return {193, 190, 190, 255};
}

// Only cell 0 (x 0..24) of the 100×25 strip is compared pixel by pixel here. Cells 1..3 are
// covered by the floor test.
TEST(BlockCells, StoneCellMatchesItsBevelPixelByPixel) {
    Pixels px;
    ASSERT_NO_FATAL_FAILURE(decode_committed("block.png", 100, 25, &px));
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x) {
            SCOPED_TRACE(testing::Message() << "cell 0 pixel (" << x << "," << y << ")");
            const Rgba want = stone_pixel(x, y);
            // Where the expected alpha is 0, only alpha is compared, because stone_pixel gives no
            // colour for the chipped corner.
            if (want.a == 0) {
                EXPECT_EQ(px.at(x, y).a, 0);
            } else {
                EXPECT_EQ(px.at(x, y), want);
            }
        }
    // The chipped corner is the only pixel of the strip that is not opaque.
    EXPECT_EQ(px.count_opaque(), 100 * 25 - 1);
}

TEST(BlockCells, FloorCellsAreUniformOpaqueFills) {
    Pixels px;
    ASSERT_NO_FATAL_FAILURE(decode_committed("block.png", 100, 25, &px));
    // fills[cell - 1] belongs to the cell starting at x 25 * cell, so cell 2 covers x 50..74.
    // ASSERT_EQ stops at the first wrong pixel instead of reporting each of the 1875 pixels.
    const Rgba fills[] = {{196, 140, 52, 255}, {63, 166, 35, 255}, {35, 63, 166, 255}};
    for (int cell = 1; cell <= 3; ++cell)
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                ASSERT_EQ(px.at(25 * cell + x, y), fills[cell - 1])
                    << "cell " << cell << " pixel (" << x << "," << y << ")";
}

// ---------------------------------------------------------------------------------------
// Tanks.

struct TankCase {
    const char* name;
    // light and dark alternate on the tread rows, border edges the hull and shades the right half
    // of the barrel, bright lights its left half, and turret is the disc's flat colour.
    Rgb light, dark, border, bright, turret;
};

class Tank : public testing::TestWithParam<TankCase> {
protected:
    // Decodes this case's file at 50×50 into px before each test. A fatal failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(decode_committed(GetParam().name, 50, 50, &px)); }
    Pixels px;
};

// The top two notches fill rows 0..4 on either side of the barrel columns 23..26. The bottom notch
// fills rows 45..49 across x 10..39.
bool in_tank_notch(int x, int y) {
    return (y <= 4 && ((x >= 10 && x <= 22) || (x >= 27 && x <= 39))) ||
           (y >= 45 && x >= 10 && x <= 39);
}

// Full alpha is required as well as the colour, so a soft-edged pixel of the right colour does not
// count as a match.
bool is(const Rgba& p, const Rgb& c) { return p.rgb_is(c.r, c.g, c.b) && p.a == 255; }

TEST_P(Tank, OpaqueEverywhereButTheThreeNotches) {
    int transparent = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const int a = px.at(x, y).a;
            if (in_tank_notch(x, y)) {
                EXPECT_EQ(a, 0) << "notch pixel (" << x << "," << y << ")";
                ++transparent;
            } else {
                EXPECT_EQ(a, 255) << "pixel (" << x << "," << y << ")";
            }
        }
    // 280 = 2 × 5 × 13 for the top notches plus 5 × 30 for the bottom one. The opaque count on the
    // next line is 2500 − 280.
    EXPECT_EQ(transparent, 280);
    EXPECT_EQ(px.count_opaque(), 2220);
}

TEST_P(Tank, TracksHaveBlackOutlinesAroundTreadBars) {
    const TankCase& t = GetParam();
    const Rgb black{0, 0, 0};
    // Each track from its outer column inwards; the right one mirrors the left.
    for (int side = 0; side < 2; ++side) {
        // Column i of the left track maps to 49 − i on the right, so side 1 checks x 49 down to
        // 40.
        auto col = [&](int x) { return side == 0 ? x : 49 - x; };
        for (int y = 0; y < 50; ++y) {
            SCOPED_TRACE(testing::Message() << (side ? "right" : "left") << " track row " << y);
            EXPECT_TRUE(is(px.at(col(0), y), black));
            // Column 9 (and 40 on the right) must be black only beside the notch rows, y ≤ 5 or y
            // ≥ 44. In between, that column is the hull border, which the hull test checks.
            if (y <= 5 || y >= 44) { EXPECT_TRUE(is(px.at(col(9), y), black)); }
            for (int i = 1; i <= 8; ++i) {
                const Rgba p = px.at(col(i), y);
                // Rows 0 and 49 cap the treads in black. Between them, odd rows are dark and even
                // rows light: y 1 is dark, y 2 is light.
                const Rgb want = (y == 0 || y == 49) ? black : (y % 2 ? t.dark : t.light);
                EXPECT_TRUE(is(p, want)) << "column " << col(i) << " " << p;
            }
        }
    }
}

TEST_P(Tank, HullHasBlackEdgesBorderAndLightFace) {
    const TankCase& t = GetParam();
    const Rgb black{0, 0, 0};
    for (int x = 9; x <= 40; ++x) {
        // x 24 and 25 of row 5 are skipped because the barrel crosses the top edge there. The
        // barrel test expects the bright and border colours at those two pixels.
        if (x != 24 && x != 25) { EXPECT_TRUE(is(px.at(x, 5), black)) << "top edge x " << x; }
        EXPECT_TRUE(is(px.at(x, 44), black)) << "bottom edge x " << x;
    }
    for (int y = 6; y <= 43; ++y) {
        EXPECT_TRUE(is(px.at(9, y), t.border)) << "left border y " << y;
        EXPECT_TRUE(is(px.at(40, y), t.border)) << "right border y " << y;
    }
    for (int x = 10; x <= 39; ++x) EXPECT_TRUE(is(px.at(x, 43), t.border)) << "lower border x " << x;
    // The face is light except under the turret and the barrel, whose upper edge may be
    // softened by greys of equal channels from 103 to 181.
    for (int y = 6; y <= 42; ++y)
        for (int x = 10; x <= 39; ++x) {
            const int dx = x - 25, dy = y - 25;
            // The turret is every pixel strictly within radius 10 of (25,25). The barrel is
            // columns 23..26 from row 24 up. Both are skipped here and checked by their own tests.
            const bool turret = dx * dx + dy * dy < 100;
            const bool barrel = x >= 23 && x <= 26 && y <= 24;
            if (turret || barrel) continue;
            const Rgba p = px.at(x, y);
            if (is(p, t.light)) continue;
            SCOPED_TRACE(testing::Message() << "face pixel (" << x << "," << y << ") " << p);
            EXPECT_TRUE(p.r == p.g && p.g == p.b && p.r >= 103 && p.r <= 181) << "not a soft grey";
            EXPECT_LE(y, 25) << "grey below the turret's upper half";
            // Grey is allowed only within radius 13 of the centre. (25,12) gives 169 and passes,
            // while (25,11) gives 196 and fails.
            EXPECT_LE(dx * dx + dy * dy, 13 * 13) << "grey away from the turret";
        }
}

TEST_P(Tank, BarrelPointsUpOverTheTurret) {
    const TankCase& t = GetParam();
    const Rgb black{0, 0, 0};
    for (int y = 0; y <= 23; ++y) {
        EXPECT_TRUE(is(px.at(23, y), black)) << "left side y " << y;
        EXPECT_TRUE(is(px.at(26, y), black)) << "right side y " << y;
        // Row 0 is the muzzle, which must be black across x 23..26. That row is checked after the
        // loop, not as lit or shaded halves.
        if (y == 0) continue;
        EXPECT_TRUE(is(px.at(24, y), t.bright)) << "lit half y " << y;
        EXPECT_TRUE(is(px.at(25, y), t.border)) << "shaded half y " << y;
    }
    for (int x = 23; x <= 26; ++x) EXPECT_TRUE(is(px.at(x, 0), black)) << "muzzle x " << x;
    // Row 24 closes the barrel's lower end in black at x 24..26.
    for (int x = 24; x <= 26; ++x) EXPECT_TRUE(is(px.at(x, 24), black)) << "cap x " << x;
}

TEST_P(Tank, TurretIsADiscWithADarkerLowerRim) {
    const TankCase& t = GetParam();
    // These three sample points inside the disc must carry the flat turret colour exactly.
    EXPECT_TRUE(is(px.at(25, 28), t.turret));
    EXPECT_TRUE(is(px.at(20, 25), t.turret));
    EXPECT_TRUE(is(px.at(30, 25), t.turret));
    // Brightness is the sum of the three channels. Each rim pixel must be strictly below the
    // turret's sum, which is 81 + 218 + 94 = 393 for green and 255 + 44 + 84 = 383 for red.
    const auto brightness = [](const Rgba& p) { return p.r + p.g + p.b; };
    const int turret = t.turret.r + t.turret.g + t.turret.b;
    for (int y = 21; y <= 29; ++y) {
        EXPECT_LT(brightness(px.at(16, y)), turret) << "left rim y " << y;
        EXPECT_LT(brightness(px.at(34, y)), turret) << "right rim y " << y;
    }
    for (int x = 21; x <= 29; ++x) EXPECT_LT(brightness(px.at(x, 34)), turret) << "lowest row x " << x;
    // The disc spans x and y 16..34; just beyond it lies the face again.
    for (int i = 21; i <= 29; ++i) {
        // Columns 15 and 35 and row 35 lie just outside the disc and must be the hull's light
        // colour again.
        EXPECT_TRUE(is(px.at(15, i), t.light)) << "left of the disc y " << i;
        EXPECT_TRUE(is(px.at(35, i), t.light)) << "right of the disc y " << i;
        EXPECT_TRUE(is(px.at(i, 35), t.light)) << "below the disc x " << i;
    }
}

// Makes one instance per tank. The name comes from the file's first letter: 'g' gives green,
// anything else gives red.
INSTANTIATE_TEST_SUITE_P(
    BothTanks, Tank,
    testing::Values(TankCase{"green.png", {141, 186, 145}, {75, 126, 80}, {36, 159, 48},
                             {83, 224, 97}, {81, 218, 94}},
                    TankCase{"red.png", {249, 135, 156}, {207, 45, 76}, {224, 51, 84},
                             {255, 44, 84}, {255, 44, 84}}),
    [](const auto& p) { return std::string(p.param.name[0] == 'g' ? "green" : "red"); });

TEST(TankRims, GreenRimShadesAndNearlyBlackBottomRow) {
    Pixels px;
    ASSERT_NO_FATAL_FAILURE(decode_committed("green.png", 50, 50, &px));
    // Green's lowest turret row, y 34 for x 21..29, is one exact colour.
    for (int x = 21; x <= 29; ++x) EXPECT_TRUE(is(px.at(x, 34), {21, 57, 25})) << "x " << x;
    for (int y = 21; y <= 29; ++y)
        for (int x : {16, 34}) {
            const Rgba p = px.at(x, y);
            // Green's side rims at x 16 and 34 are shaded, so each channel is only held to a range
            // instead of one value.
            EXPECT_TRUE(p.r >= 30 && p.r <= 41 && p.g >= 81 && p.g <= 112 && p.b >= 35 &&
                        p.b <= 48)
                << "rim (" << x << "," << y << ") " << p;
        }
}

TEST(TankRims, RedRimIsOneShade) {
    Pixels px;
    ASSERT_NO_FATAL_FAILURE(decode_committed("red.png", 50, 50, &px));
    for (int y = 21; y <= 29; ++y)
        for (int x : {16, 34}) EXPECT_TRUE(is(px.at(x, y), {167, 30, 56})) << x << "," << y;
}

TEST(TankRims, BothTanksShareOneAlpha) {
    Pixels green, red;
    ASSERT_NO_FATAL_FAILURE(decode_committed("green.png", 50, 50, &green));
    ASSERT_NO_FATAL_FAILURE(decode_committed("red.png", 50, 50, &red));
    // Alpha must match pixel for pixel, so both tanks have the same opaque set and collide with
    // the same shape.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(green.at(x, y).a, red.at(x, y).a) << x << "," << y;
}

// ---------------------------------------------------------------------------------------
// Life icons.

struct IconCase {
    const char* name;
    // The track fields are the three track columns from the outside in, which are 0, 1, 2 and
    // mirrored at 15, 14, 13.
    Rgb track_outer, track_middle, track_inner;
    // side is columns 3 and 12, and bottom is row 13.
    Rgb face, side, bottom;
    // The barrel may use either of these two colours. The colours test ties barrel_high to (7,0)
    // and barrel_low to (7,7).
    Rgb barrel_low, barrel_high;
    Rgb turret, top_fringe, bottom_fringe;
};

class Icon : public testing::TestWithParam<IconCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(decode_committed(GetParam().name, 16, 16, &px)); }
    Pixels px;
};

// Alpha of the four fringe rows, x 3..12; all other pixels are 255.
int icon_alpha(int x, int y) {
    // The track columns outside 3..12 are fully opaque in every row, fringe rows included.
    if (x < 3 || x > 12) return 255;
    const bool edge = x == 3 || x == 12;
    const bool tip = x == 7 || x == 8;
    switch (y) {
        // In row 0 the fringe is mostly empty. The edges at x 3 and 12 are faint, and the barrel
        // tip at x 7 and 8 is the most opaque: (7,0) gives 163 and (5,0) gives 0.
        case 0: return edge ? 51 : tip ? 163 : 0;
        case 1: return edge ? 133 : tip ? 200 : 102;
        // The bottom rows have no tip, and row 15 is empty between its two faint edges.
        case 14: return edge ? 133 : 102;
        case 15: return edge ? 51 : 0;
        default: return 255;
    }
}

TEST_P(Icon, AlphaIsExactWithNotchesAtTheBarrelTipAndBelow) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(px.at(x, y).a, icon_alpha(x, y)) << "pixel (" << x << "," << y << ")";
    // With icon_alpha's values, 224 means the 216 pixels at 255 plus the eight fringe pixels of
    // alpha 133, 163 or 200. The 102 and 51 pixels are not counted, so count_opaque's cut lies
    // somewhere between 102 and 133.
    EXPECT_EQ(px.count_opaque(), 224);
}

TEST_P(Icon, ColoursOfTracksHullBarrelTurretAndFringes) {
    const IconCase& c = GetParam();
    auto rgb = [&](int x, int y, const Rgb& want) {
        const Rgba p = px.at(x, y);
        EXPECT_TRUE(p.rgb_is(want.r, want.g, want.b)) << "pixel (" << x << "," << y << ") " << p;
    };
    for (int y = 0; y < 16; ++y) {
        // Both tracks are checked in every row, fringe rows included, with the right track
        // mirroring the left.
        rgb(0, y, c.track_outer), rgb(1, y, c.track_middle), rgb(2, y, c.track_inner);
        rgb(15, y, c.track_outer), rgb(14, y, c.track_middle), rgb(13, y, c.track_inner);
    }
    for (int y = 2; y <= 12; ++y) rgb(3, y, c.side), rgb(12, y, c.side);
    for (int x = 4; x <= 11; ++x) rgb(x, 13, c.bottom);
    for (int y = 2; y <= 12; ++y)
        for (int x = 4; x <= 11; ++x) {
            // The barrel columns 7 and 8 down to row 7 and the turret box x 5..10, y 6..10 are
            // skipped. They are checked below.
            const bool barrel = (x == 7 || x == 8) && y <= 7;
            const bool turret = y >= 6 && y <= 10 && x >= 5 && x <= 10;
            if (!barrel && !turret) rgb(x, y, c.face);
        }
    for (int y = 0; y <= 7; ++y)
        for (int x : {7, 8}) {
            const Rgba p = px.at(x, y);
            EXPECT_TRUE(p.rgb_is(c.barrel_low.r, c.barrel_low.g, c.barrel_low.b) ||
                        p.rgb_is(c.barrel_high.r, c.barrel_high.g, c.barrel_high.b))
                << "barrel (" << x << "," << y << ") " << p;
        }
    // Darker towards the muzzle.
    rgb(7, 0, c.barrel_high);
    rgb(7, 7, c.barrel_low);
    rgb(6, 8, c.turret), rgb(9, 9, c.turret), rgb(5, 8, c.turret), rgb(10, 8, c.turret);
    // x 7 and 8 are left out of the top fringe because the barrel tip sits there.
    for (int x : {3, 4, 5, 6, 9, 10, 11, 12}) rgb(x, 0, c.top_fringe), rgb(x, 1, c.top_fringe);
    for (int x = 3; x <= 12; ++x) rgb(x, 14, c.bottom_fringe), rgb(x, 15, c.bottom_fringe);
}

INSTANTIATE_TEST_SUITE_P(
    BothIcons, Icon,
    testing::Values(
        IconCase{"s_green.png", {73, 105, 76}, {107, 155, 111}, {98, 155, 104}, {141, 186, 145},
                 {120, 181, 126}, {116, 180, 122}, {77, 139, 83}, {62, 118, 68}, {81, 218, 94},
                 {28, 37, 29}, {7, 32, 10}},
        IconCase{"s_red.png", {154, 60, 78}, {227, 88, 114}, {227, 84, 111}, {249, 135, 156},
                 {244, 118, 142}, {243, 115, 139}, {171, 63, 83}, {161, 65, 83}, {255, 44, 84},
                 {50, 27, 31}, {45, 10, 17}}),
    [](const auto& p) { return std::string(p.param.name[2] == 'g' ? "green" : "red"); });

// ---------------------------------------------------------------------------------------
// Bullets.

struct Span {
    // first > last marks an empty row. {1, 0} is used for the top and bottom rows.
    int first, last;  // inclusive; first > last: none
};

struct BulletCase {
    const char* name;
    Rgb colour;
    // There is one span per row of the 16×16 image. A pixel counts as opaque exactly when its x
    // falls inside its row's span.
    Span rows[16];
    int opaque;
};

class Bullet : public testing::TestWithParam<BulletCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(decode_committed(GetParam().name, 16, 16, &px)); }
    Pixels px;
};

TEST_P(Bullet, OpaqueRowsAreExactlyTheTabledSpans) {
    const BulletCase& c = GetParam();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A row with first > last makes want false for every x, so that whole row must be
            // non-opaque.
            const bool want = x >= c.rows[y].first && x <= c.rows[y].last;
            EXPECT_EQ(px.opaque(x, y), want) << "pixel (" << x << "," << y << ") " << px.at(x, y);
        }
    // The sum of the span widths gives this figure: green is 2 + 8 + 10 + 3 × 12 + 2 × 14 + 3 × 12
    // + 10 + 8 + 2 = 140.
    EXPECT_EQ(px.count_opaque(), c.opaque);
}

TEST_P(Bullet, OneColourWithASoftRimAndEmptyCorners) {
    const BulletCase& c = GetParam();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba p = px.at(x, y);
            SCOPED_TRACE(testing::Message() << "pixel (" << x << "," << y << ") " << p);
            if (p.a == 0) {
                // Fully transparent pixels must also have zero colour, and every other pixel
                // carries the bullet's single colour.
                EXPECT_TRUE(p.rgb_is(0, 0, 0));
            } else {
                EXPECT_TRUE(p.rgb_is(c.colour.r, c.colour.g, c.colour.b));
                // A pixel that is visible but not opaque is a rim pixel. Its alpha must lie within
                // 26..74.
                if (!p.opaque()) { EXPECT_TRUE(p.a >= 26 && p.a <= 74) << "soft rim alpha"; }
            }
        }
    for (int corner : {0, 15}) {
        EXPECT_EQ(px.at(corner, 0), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(px.at(corner, 15), (Rgba{0, 0, 0, 0}));
    }
    EXPECT_EQ(px.at(7, 7).a, 255);
    EXPECT_EQ(px.at(8, 8).a, 255);
    // The rim is soft: the transparent pixels touching the disc are not all empty.
    EXPECT_GT(px.at(7, 0).a, 0);
    EXPECT_GT(px.at(0, 7).a, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothBullets, Bullet,
    testing::Values(BulletCase{"g_bullet.png",
                               {8, 243, 30},
                               {{1, 0}, {7, 8}, {4, 11}, {3, 12}, {2, 13}, {2, 13}, {2, 13},
                                {1, 14}, {1, 14}, {2, 13}, {2, 13}, {2, 13}, {3, 12}, {4, 11},
                                {7, 8}, {1, 0}},
                               140},
                    BulletCase{"r_bullet.png",
                               {251, 5, 51},
                               {{1, 0}, {6, 9}, {4, 11}, {3, 12}, {2, 13}, {2, 13}, {1, 14},
                                {1, 14}, {1, 14}, {1, 14}, {1, 14}, {2, 13}, {2, 13}, {3, 12},
                                {5, 10}, {1, 0}},
                               156}),
    [](const auto& p) { return std::string(p.param.name[0] == 'g' ? "green" : "red"); });

// ---------------------------------------------------------------------------------------
// Explosion.

class Bang : public testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(decode_committed("bang.png", 100, 100, &px)); }
    // Both helpers require opacity as well as the colour, so the softened edge pixels count as
    // neither.
    bool black(int x, int y) const { return px.opaque(x, y) && px.at(x, y).rgb_is(0, 0, 0); }
    bool yellow(int x, int y) const { return px.opaque(x, y) && px.at(x, y).rgb_is(239, 227, 27); }
    Pixels px;
};

TEST_F(Bang, OpaquePixelsAreBlackRingOrYellowLettersInTheirBoxes) {
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            if (!px.opaque(x, y)) continue;
            SCOPED_TRACE(testing::Message() << "pixel (" << x << "," << y << ") " << px.at(x, y));
            EXPECT_TRUE(black(x, y) || yellow(x, y));
            // All opaque pixels fall within x 4..99 and y 15..85. The spike test pins these limits
            // to single tips.
            EXPECT_TRUE(x >= 4 && x <= 99 && y >= 15 && y <= 85) << "outside the burst";
            const bool letters = x >= 24 && x <= 80 && y >= 43 && y <= 55;
            // Yellow must appear exactly inside the letters box, so no black ring pixel is opaque
            // inside it.
            EXPECT_EQ(yellow(x, y), letters) << "letters and ring apart";
            // Columns 36, 77 and 78 separate B, ANG and ! and must carry no yellow.
            if (yellow(x, y)) { EXPECT_TRUE(x != 36 && x != 77 && x != 78) << "between the boxes"; }
        }
}

TEST_F(Bang, LettersFillTheirBoxesExactly) {
    struct Box {
        const char* what;
        int left, right;
    };
    for (const Box& box : {Box{"B", 24, 35}, Box{"ANG", 37, 76}, Box{"!", 79, 80}}) {
        // The start values lie outside the image, so a box with no yellow pixel fails all four
        // checks.
        int min_x = 100, max_x = -1, min_y = 100, max_y = -1;
        for (int y = 43; y <= 55; ++y)
            for (int x = box.left; x <= box.right; ++x)
                if (yellow(x, y)) {
                    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
                }
        EXPECT_EQ(min_x, box.left) << box.what;
        EXPECT_EQ(max_x, box.right) << box.what;
        EXPECT_EQ(min_y, 43) << box.what;
        EXPECT_EQ(max_y, 55) << box.what;
    }
}

TEST_F(Bang, SpikeTipsReachTheGivenEdges) {
    EXPECT_TRUE(black(51, 15));
    EXPECT_TRUE(black(51, 85));
    EXPECT_TRUE(black(4, 50));
    EXPECT_TRUE(black(99, 50));
    // Nothing opaque reaches beyond them (checked for all pixels above); the tips are the
    // extremes on their sides.
    for (int x = 0; x < 100; ++x) {
        if (x != 51) { EXPECT_FALSE(px.opaque(x, 15)) << "top row x " << x; }
        if (x != 51) { EXPECT_FALSE(px.opaque(x, 85)) << "bottom row x " << x; }
    }
    for (int y = 0; y < 100; ++y) {
        // Rows 46..54 are skipped because the side spikes may be more than one pixel tall at
        // columns 4 and 99.
        const bool around_middle = y >= 46 && y <= 54;
        if (!around_middle) {
            EXPECT_FALSE(px.opaque(4, y)) << "left column y " << y;
            EXPECT_FALSE(px.opaque(99, y)) << "right column y " << y;
        }
    }
}

TEST_F(Bang, BandCrossesTheMiddleRowAndColumnWhereGiven) {
    // Collects, in increasing order, every index whose pixel satisfies the given test. The result
    // can then be compared with the expected list in one step.
    auto black_run = [&](int from, int to, auto pixel_black) {
        std::vector<int> hits;
        for (int i = from; i <= to; ++i)
            if (pixel_black(i)) hits.push_back(i);
        return hits;
    };
    auto range = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    std::vector<int> row_want = range(4, 15), row_right = range(89, 99);
    row_want.insert(row_want.end(), row_right.begin(), row_right.end());
    // Along row 50, black runs over x 4..15 and x 89..99 and nowhere else.
    EXPECT_EQ(black_run(0, 99, [&](int x) { return black(x, 50); }), row_want);
    std::vector<int> col_want = range(16, 24), col_low = range(75, 84);
    col_want.insert(col_want.end(), col_low.begin(), col_low.end());
    // Along column 50, any opacity counts, so this also shows the letters leave no opaque pixel
    // there. Only y 16..24 and 75..84 are opaque.
    EXPECT_EQ(black_run(0, 99, [&](int y) { return px.opaque(50, y); }), col_want);
}

TEST_F(Bang, CentreAndCornersAreFullyTransparentBlack) {
    const Rgba clear{0, 0, 0, 0};
    for (int y : {0, 99})
        for (int x : {0, 99}) EXPECT_EQ(px.at(x, y), clear) << x << "," << y;
    // Inside the ring, away from the letters and their soft edges.
    for (int y = 30; y <= 70; ++y)
        for (int x = 22; x <= 82; ++x) {
            // This is an ellipse centred on (52,50) with radii 30 and 20. (82,50) gives u = 1 and
            // is checked, while (22,30) gives 1 + 1 = 2 and is skipped.
            const double u = (x - 52) / 30.0, v = (y - 50) / 20.0;
            // The letter band y 41..57 is two rows wider on each side than the letters box. This
            // leaves room for their softened edges.
            const bool near_letters = x >= 22 && x <= 82 && y >= 41 && y <= 57;
            if (u * u + v * v > 1.0 || near_letters) continue;
            EXPECT_EQ(px.at(x, y), clear) << "inside (" << x << "," << y << ")";
        }
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (px.at(x, y).a == 0) {
                // Every fully transparent pixel in the image must also be black. ASSERT stops at
                // the first one that is not.
                ASSERT_EQ(px.at(x, y), clear) << x << "," << y;
            }
}

TEST_F(Bang, EdgesAreSoftened) {
    int partial_black = 0, partial_yellow = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const Rgba p = px.at(x, y);
            // Only partly transparent pixels are counted, split by colour into the ring's and the
            // letters' soft edges.
            if (p.a == 0 || p.opaque()) continue;
            if (p.rgb_is(0, 0, 0)) ++partial_black;
            if (p.rgb_is(239, 227, 27)) ++partial_yellow;
        }
    EXPECT_GT(partial_black, 200);
    EXPECT_GT(partial_yellow, 50);
}

}  // namespace
