// Drawing an arena: each block shows its cell of the block image at its grid place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/arena.h"
#include "support/scratch_dir.h"
#include "assets/assets.h"
#include "platform/display.h"
#include "platform/headless_control.h"

namespace {

namespace headless = platform::headless;

// What a cell must look like on the screen: the frame's opaque pixels in their own colour,
// the clear colour where the frame is transparent or where nothing is drawn.
headless::Rgb expected_pixel(const platform::Image& image, int frame, int u, int v) {
    if (frame < 0 || frame >= image.frame_count()) return {};
    const auto* p = &image.frames[frame][(static_cast<std::size_t>(v) * image.width + u) * 4];
    if (p[3] < platform::kOpaqueAlpha) return {};
    return {p[0], p[1], p[2]};
}

TEST(ArenaDraw, EveryCellShowsItsFrameAndOtherCharactersShowNothing) {
    headless::reset();
    register_embedded_images();
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // Row 0: every kind of character; row 1 starts after a short line, so the cells run on.
    const std::string path = dir.write("map.txt", "1234\n0a59 \r\n" + std::string(23, '1') + "4");
    platform::open_display(800, 600, 0, 60, 0);

    const TArenaRef arena = TArena::Create(path, "incbin::block.png");
    ASSERT_NE(arena->block_image, nullptr);
    ASSERT_EQ(arena->block_image->frame_count(), 4);
    ASSERT_EQ(arena->blocks.size(), 33u);
    arena->Draw();

    for (const TBlock& block : arena->blocks) {
        SCOPED_TRACE("cell at " + std::to_string(block.x) + ", " + std::to_string(block.y));
        int wrong = 0;
        for (int v = 0; v < 25; ++v) {
            for (int u = 0; u < 25; ++u) {
                wrong += headless::surface_pixel(block.x + u, block.y + v) !=
                         expected_pixel(*arena->block_image, block.frame, u, v);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // The transparent corner pixel of a solid block keeps the clear colour.
    EXPECT_EQ(headless::surface_pixel(24, 1), headless::Rgb{});
    // The 33rd cell opens row 1.
    EXPECT_EQ(arena->blocks.back().y, 25);
    headless::reset();
}

// Rows below the display are skipped only where no pixel of theirs can reach it: turned
// half round about its corner, the first row below the display lands on the last row of it.
TEST(ArenaDraw, RowsBelowTheDisplayShowWhereATurnBringsThemUp) {
    headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    TArena arena;
    arena.SetImage("incbin::block.png");
    // 24 rows of empty ground, then 1,000 rows of solid blocks.
    arena.Lay(std::string(24 * 32, '0') + std::string(1000 * 32, '1'));
    for (const float turn : {0.0f, 180.0f}) {
        SCOPED_TRACE(turn);
        platform::set_draw_rotation(turn);
        // What the blocks of the first row below the display draw, each on its own.
        platform::clear_frame();
        for (int col = 0; col < 32; ++col) {
            platform::draw_image(arena.block_image, static_cast<float>(col * 25), 600.0f, 0);
        }
        std::vector<headless::Rgb> expected;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) expected.push_back(headless::surface_pixel(x, y));
        }
        platform::clear_frame();
        arena.Draw();
        int wrong = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                wrong += headless::surface_pixel(x, y) != expected[static_cast<std::size_t>(y) * 800 + x];
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(headless::surface_pixel(12, 590) != headless::Rgb{}, turn == 180.0f);
    }
    headless::reset();
}

}  // namespace
