// The committed images are what tools/make_images draws today: a change to the generator
// that was not followed by a fresh run (and commit) of its output fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "platform/image.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Generator : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brakmoor-images-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(Generator, RedrawsTheCommittedPixelsExactly) {
    const std::string command =
        std::string("'") + BRAKMOOR_MAKE_IMAGES + "' '" + dir_.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"block.png", "green.png", "red.png", "s_red.png", "s_green.png",
                             "bang.png", "r_bullet.png", "g_bullet.png"}) {
        SCOPED_TRACE(name);
        // Pixels, not bytes: another zlib may compress the same pixels differently.
        const std::vector<std::uint8_t> fresh_bytes = read_bytes(dir_ / name);
        const std::vector<std::uint8_t> committed_bytes = assets_test::read_committed(name);
        const platform::ImageRef fresh = platform::decode_png(fresh_bytes.data(), fresh_bytes.size());
        const platform::ImageRef committed =
            platform::decode_png(committed_bytes.data(), committed_bytes.size());
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(committed);
        EXPECT_EQ(fresh->width, committed->width);
        EXPECT_EQ(fresh->height, committed->height);
        EXPECT_TRUE(fresh->frames == committed->frames) << "regenerate with make_images";
    }
}

}  // namespace
