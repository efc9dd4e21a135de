// Loading images by path, cutting cells, centring handles.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "assets/assets.h"
#include "platform/files.h"
#include "platform/image.h"
#include "test_png.h"

namespace {

using platform::ImageRef;
using platform::load_image;
using platform::load_image_cells;
using testpng::Bytes;

// Channels are held as ints, so a failed comparison prints numbers rather than raw bytes.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Each frame stores width times height pixels of four bytes, row after row; pixel (x, y) starts at
// byte (y * width + x) * 4, e.g. byte 12 for (1, 1) in a 2x2 frame.
Rgba pixel(const platform::Image& image, int frame, int x, int y) {
    const std::uint8_t* p =
        &image.frames[static_cast<std::size_t>(frame)][(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A 7x5 sheet of 2x2 cells (3 columns, 2 rows; the last column and row are left over), each
// cell filled with its own number in red, the leftovers with 99.
const Bytes& cell_sheet() {
    // Built once on first use. Green and blue hold each pixel's sheet x and y, and red holds its
    // cell number (y / 2) * 3 + x / 2, so pixel (5, 3) is in cell 1 * 3 + 2 = 5.
    static const Bytes file = [] {
        Bytes rgba;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool leftover = x >= 6 || y >= 4;
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(leftover ? 99 : (y / 2) * 3 + x / 2),
                                         static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 255});
            }
        }
        return testpng::encode_rgba(7, 5, rgba);
    }();
    return file;
}

class Cells : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The game's images and the sheet are registered once, before any test of the suite runs.
        register_embedded_images();
        platform::register_embedded_file("cells/sheet.png", cell_sheet().data(),
                                         static_cast<int>(cell_sheet().size()));
    }
};

// Cells 1 to 5 are asked for, so frame k is cell 1 + k, which lies at sheet column cell % 3 and
// row cell / 3; cell 4's top-left pixel is sheet (2, 2).
TEST_F(Cells, NumberedRowByRowFromTheTopLeft) {
    ImageRef image = load_image_cells("incbin::cells/sheet.png", 2, 2, 1, 5, -1);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frame_count(), 5);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    for (int k = 0; k < 5; ++k) {
        const int cell = 1 + k;
        SCOPED_TRACE(cell);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                const int sheet_x = (cell % 3) * 2 + x;
                const int sheet_y = (cell / 3) * 2 + y;
                EXPECT_EQ(pixel(*image, k, x, y), (Rgba{cell, sheet_x, sheet_y, 255}));
            }
        }
    }
}

// The sheet holds 3 x 2 = 6 cells of 2x2, so first + count may reach 6 but not 7. Zero or negative
// counts, a negative first, non-positive or oversized cells all give null; one 7x5 cell covers the
// whole sheet and 1x1 cells give 35. A first or count of INT_MAX, whose sum would pass the int
// range, still gives null.
TEST_F(Cells, RequestsBeyondTheCellsOrMalformedGiveNull) {
    struct Case {
        int cw, ch, first, count;
        bool loads;
    };
    const Case cases[] = {
        {2, 2, 0, 6, true},   {2, 2, 0, 7, false},  {2, 2, 5, 1, true},
        {2, 2, 6, 1, false},  {2, 2, 0, 0, false},  {2, 2, -1, 2, false},
        {2, 2, 1, -1, false}, {0, 2, 0, 1, false},  {2, -2, 0, 1, false},
        {8, 2, 0, 1, false},  {7, 5, 0, 1, true},   {2, 2, INT_MAX, 1, false},
        {2, 2, 1, INT_MAX, false}, {1, 1, 0, 35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch << " first " << c.first
                                        << " count " << c.count);
        EXPECT_EQ(static_cast<bool>(load_image_cells("incbin::cells/sheet.png", c.cw, c.ch,
                                                     c.first, c.count, -1)),
                  c.loads);
    }
}

TEST_F(Cells, BlockStrip) {
    // The 100x25 strip holds four 25x25 cells, so five from cell 0 are too many while three from
    // cell 1 load, frame k being cell 1 + k.
    EXPECT_FALSE(load_image_cells("incbin::block.png", 25, 25, 0, 5, -1));
    ImageRef image = load_image_cells("incbin::block.png", 25, 25, 1, 3, -1);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frame_count(), 3);
    EXPECT_EQ(pixel(*image, 0, 12, 12), (Rgba{196, 140, 52, 255}));
    EXPECT_EQ(pixel(*image, 1, 0, 24), (Rgba{63, 166, 35, 255}));
    EXPECT_EQ(pixel(*image, 2, 24, 0), (Rgba{35, 63, 166, 255}));

    // Cells keep their handle at (0, 0) until centred; the first cell has a transparent pixel at
    // (24, 1).
    ImageRef blocks = load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(testpng::alpha_at(*blocks, 24, 1), 0);
    EXPECT_EQ(blocks->handle_x, 0.0f);
    EXPECT_EQ(blocks->handle_y, 0.0f);
}

// Centring puts the handle at half the frame's size without rounding: a 50x50 tank gets (25, 25),
// a 25x25 cell (12.5, 12.5).
TEST_F(Cells, HandleCentresOnTheFrame) {
    ImageRef tank = load_image("incbin::green.png", -1);
    ASSERT_TRUE(tank);
    EXPECT_EQ(tank->handle_x, 0.0f);
    platform::center_image_handle(tank);
    EXPECT_EQ(tank->handle_x, 25.0f);
    EXPECT_EQ(tank->handle_y, 25.0f);
    ImageRef cell = load_image_cells("incbin::block.png", 25, 25, 0, 1, -1);
    ASSERT_TRUE(cell);
    platform::center_image_handle(cell);
    EXPECT_EQ(cell->handle_x, 12.5f);
    EXPECT_EQ(cell->handle_y, 12.5f);
    platform::center_image_handle(nullptr);  // nothing to centre, nothing happens
}

// Image paths follow the file rules: any case of the protocol, an exact name, no unregistered
// names. A text file, a directory and a missing file give null, while the sheet written to disk
// loads with its width of 7.
TEST(LoadImage, PathsThatDoNotGiveAnImage) {
    register_embedded_images();
    testpng::ScratchDir dir;
    const std::string text = dir.write("not_a_png.png", "1111\n2222\n");
    const std::string png = dir.write("sheet.png", std::string(cell_sheet().begin(), cell_sheet().end()));
    EXPECT_TRUE(load_image("incbin::red.png", -1));
    EXPECT_TRUE(load_image("INCBIN::red.png", -1));
    EXPECT_FALSE(load_image("incbin::Red.png", -1));
    EXPECT_FALSE(load_image("incbin::never_registered.png", -1));
    EXPECT_FALSE(load_image(text, -1));
    EXPECT_FALSE(load_image(dir.path(), -1));
    EXPECT_FALSE(load_image(dir.path() + "/missing.png", -1));
    // A PNG on disk loads like an embedded one.
    ImageRef from_disk = load_image(png, -1);
    ASSERT_TRUE(from_disk);
    EXPECT_EQ(from_disk->width, 7);
}

TEST(LoadImage, TheGamesImagesHaveTheirSizesAndOpaqueCounts) {
    register_embedded_images();
    struct Case {
        const char* path;
        int width, height;
        int opaque;  // -1: the burst's outline is free art, only its size is fixed
    };
    const Case cases[] = {
        {"incbin::green.png", 50, 50, 2220},  {"incbin::red.png", 50, 50, 2220},
        {"incbin::s_green.png", 16, 16, 224}, {"incbin::s_red.png", 16, 16, 224},
        {"incbin::g_bullet.png", 16, 16, 140}, {"incbin::r_bullet.png", 16, 16, 156},
        {"incbin::bang.png", 100, 100, -1}, {"incbin::block.png", 100, 25, 2499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageRef image = load_image(c.path, -1);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        if (c.opaque < 0) continue;
        // A pixel counts as opaque when its alpha is at least 128.
        int opaque = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) opaque += testpng::alpha_at(*image, x, y) >= 128;
        }
        EXPECT_EQ(opaque, c.opaque);
    }
}

}  // namespace
