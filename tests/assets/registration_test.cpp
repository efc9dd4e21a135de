// The embedded copies of the image files and their registration under "incbin::" names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/embedded_images.h"
#include "image_test_support.h"
#include "support/image_facts.h"
#include "platform/files.h"
#include "platform/image.h"

namespace {

using assets_test::read_committed;

// Each registered name once: the table lists s_green.png twice, so loops over these names test
// every registered name exactly once.
const char* const kDistinctNames[] = {"block.png",   "green.png", "red.png",      "s_red.png",
                                      "s_green.png", "bang.png",  "r_bullet.png", "g_bullet.png"};

// Copies size bytes from the data pointer so an embedded file can be compared with a file read
// from disk by vector equality.
std::vector<std::uint8_t> bytes_of(const assets::EmbeddedFile& image) {
    return {image.data, image.data + image.size};
}

// Reads the whole stream in 256-byte chunks until a read returns 0. If the open fails, it records
// a non-fatal failure and returns an empty vector, so the caller's comparison then fails as well.
std::vector<std::uint8_t> read_all(const std::string& path) {
    platform::StreamRef stream = platform::open_file_stream(path, true, false);
    EXPECT_TRUE(stream) << path;
    std::vector<std::uint8_t> out;
    if (!stream) return out;
    std::uint8_t chunk[256];
    while (std::size_t got = stream->read(chunk, sizeof chunk)) out.insert(out.end(), chunk, chunk + got);
    return out;
}

// Nine entries for eight files: the fifth and the seventh are both s_green.png. The trace prints
// the index 1-based, matching "fifth" and "seventh".
TEST(EmbeddedTable, NineRegistrationsInTheGameOrder) {
    const auto& images = assets::embedded_images();
    const std::vector<std::string> want = {"block.png", "green.png",   "red.png",
                                           "s_red.png", "s_green.png", "bang.png",
                                           "s_green.png", "r_bullet.png", "g_bullet.png"};
    ASSERT_EQ(images.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(images[i].name, want[i]) << "#" << i + 1;
    // The seventh repeats the green icon with the fifth's very bytes.
    EXPECT_EQ(images[6].data, images[4].data);
    EXPECT_EQ(images[6].size, images[4].size);
}

// Checking for an empty file first matters: a missing file reads as empty, and an embedded entry
// of size 0 would otherwise compare equal to it.
TEST(EmbeddedTable, BytesAreTheCommittedFilesWithTheirExactLengths) {
    for (const assets::EmbeddedFile& image : assets::embedded_images()) {
        SCOPED_TRACE(image.name);
        const std::vector<std::uint8_t> file = read_committed(image.name);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(static_cast<std::size_t>(image.size), file.size());
        EXPECT_TRUE(bytes_of(image) == file) << "embedded bytes differ from the file";
    }
}

TEST(Registry, EveryNameReadsBackItsCommittedFile) {
    register_embedded_images();
    for (const char* name : kDistinctNames) {
        SCOPED_TRACE(name);
        // The name is read back through the registered "incbin::" path, not from the table.
        EXPECT_TRUE(read_all(std::string("incbin::") + name) == read_committed(name));
        // Already taken: a later registration under the name is refused.
        const std::uint8_t other[] = {1, 2, 3};
        // A return of 0 is taken as the refusal; three is the length of other.
        EXPECT_EQ(platform::register_embedded_file(name, other, 3), 0);
    }
    // The green icon reads as the fifth registration; the seventh changed nothing.
    EXPECT_TRUE(read_all("incbin::s_green.png") == bytes_of(assets::embedded_images()[4]));
}

// Two calls in a row must leave every name reading back its committed file, so registering more
// than once is harmless.
TEST(Registry, RegisteringAgainChangesNothing) {
    register_embedded_images();
    register_embedded_images();
    for (const char* name : kDistinctNames)
        EXPECT_TRUE(read_all(std::string("incbin::") + name) == read_committed(name)) << name;
}

// Each image loads through the path and operation the game uses for it.
class GamePaths : public testing::TestWithParam<image_facts::Facts> {};

TEST_P(GamePaths, LoadAsTheGameLoadsThem) {
    const image_facts::Facts& c = GetParam();
    register_embedded_images();
    const std::string path = std::string("incbin::") + c.file;
    // Cell images go through the same cut call the block test below uses, which yields four 25 by
    // 25 frames of block.png.
    platform::ImageRef image = c.cells ? platform::load_image_cells(path, 25, 25, 0, 4, -1)
                                       : platform::load_image(path, -1);
    ASSERT_TRUE(image) << path;
    // Centring happens after loading, so for centred entries the expected handle in the facts is
    // the centred one.
    if (c.centred) platform::center_image_handle(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->frame_count(), c.frames);
    EXPECT_EQ(image->handle_x, c.handle_x);
    EXPECT_EQ(image->handle_y, c.handle_y);
}

// Each instance is named by image_facts::name, so a failure names its image.
INSTANTIATE_TEST_SUITE_P(LoadingTable, GamePaths, testing::ValuesIn(image_facts::kImages),
                         [](const auto& p) { return image_facts::name(p.param); });

// Frame 0 is the stone, which is transparent at (24, 1) and has a fixed colour at its centre.
// Frames 1 to 3 carry the three fills in order, the same at both opposite corners.
TEST(GamePaths, BlockFramesAreTheStoneAndTheThreeFills) {
    register_embedded_images();
    platform::ImageRef cells = platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->frame_count(), 4);
    const assets_test::Pixels stone(cells, 0);
    EXPECT_EQ(stone.at(24, 1).a, 0);
    EXPECT_EQ(stone.at(12, 12), (assets_test::Rgba{193, 190, 190, 255}));
    const assets_test::Rgba fills[] = {{196, 140, 52, 255}, {63, 166, 35, 255}, {35, 63, 166, 255}};
    for (int k = 1; k <= 3; ++k) {
        const assets_test::Pixels cell(cells, k);
        EXPECT_EQ(cell.at(0, 0), fills[k - 1]) << "frame " << k;
        EXPECT_EQ(cell.at(24, 24), fills[k - 1]) << "frame " << k;
    }
}

}  // namespace
