// The three arenas the game ships: full screens of drawable cells, closed by stone, the same
// for both players, and with room for both tanks to start at every heading.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "platform/headless_control.h"
#include "platform/image.h"
#include "support/map_files.h"

namespace {

std::vector<std::string> map_lines(int n) {
    std::ifstream in(mapfiles::path(BRAKMOOR_MAPS_DIR, n), std::ios::binary);
    EXPECT_TRUE(in.good()) << "map" << n << ".txt";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ShippedMapTest : public ::testing::TestWithParam<int> {};

TEST_P(ShippedMapTest, IsAFullScreenClosedByStoneAndMirroredLeftToRight) {
    const std::vector<std::string> lines = map_lines(GetParam());
    ASSERT_EQ(lines.size(), 24u);
    int inner_solid = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const std::string& line = lines[row];
        ASSERT_EQ(line.size(), 32u);
        for (std::size_t col = 0; col < 32; ++col) {
            const char c = line[col];
            EXPECT_TRUE(c >= '0' && c <= '4') << "column " << col;
            const bool border = row == 0 || row == 23 || col == 0 || col == 31;
            if (border) {
                EXPECT_EQ(c, '1') << "column " << col;
            }
            if (!border && c == '1') ++inner_solid;
            EXPECT_EQ(c, line[31 - col]) << "column " << col << " is not mirrored";
        }
    }
    // Cover to hide behind and bank shots off.
    EXPECT_GE(inner_solid, 12);
}

// The tank turned about its centre to any heading must not touch a solid block where it
// starts: a tank that starts overlapping one is put back to its start by every update
// whose vertical probe meets the block.
TEST_P(ShippedMapTest, BothStartsAreClearOfSolidBlocksAtEveryHeading) {
    platform::headless::reset();
    register_embedded_images();
    const TArenaRef arena =
        TArena::Create(mapfiles::path(BRAKMOOR_MAPS_DIR, GetParam()), "incbin::block.png");
    ASSERT_NE(arena->block_image, nullptr);
    ASSERT_EQ(arena->blocks.size(), 768u);
    struct Start {
        const char* image;
        int x, y;
    };
    for (const Start start : {Start{"incbin::green.png", 100, 300}, Start{"incbin::red.png", 700, 300}}) {
        const platform::ImageRef tank = platform::load_image(start.image, -1);
        ASSERT_NE(tank, nullptr);
        platform::center_image_handle(tank);
        for (int heading = 0; heading < 360; heading += 45) {
            for (const TBlock& block : arena->blocks) {
                if (block.frame != TArena::kSolidFrame) continue;
                EXPECT_EQ(platform::images_overlap_transformed(
                              tank, start.x, start.y, 0, static_cast<float>(heading), 1, 1,
                              arena->block_image, block.x, block.y, block.frame, 0, 1, 1),
                          0)
                    << start.image << " at heading " << heading << " touches the block at "
                    << block.x << ", " << block.y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ShippedMapTest, ::testing::Values(1, 2, 3),
                         [](const auto& map) { return "Map" + std::to_string(map.param); });

TEST(ShippedMaps, EachArenaIsItsOwn) {
    std::set<std::vector<std::string>> distinct;
    for (int n = 1; n <= 3; ++n) distinct.insert(map_lines(n));
    EXPECT_EQ(distinct.size(), 3u);
}

}  // namespace
