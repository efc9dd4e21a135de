// Drawing an arena: each block shows its cell of the block image at its grid place.
#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "arena/scratch_dir.h"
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

}  // namespace
