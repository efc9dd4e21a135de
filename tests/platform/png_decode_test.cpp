// PNG decoding: every colour type to 8-bit RGBA unchanged, and bad bytes of every kind to null.
#include <gtest/gtest.h>

#include <string>

#include "assets/assets.h"
#include "platform/files.h"
#include "platform/image.h"
#include "test_png.h"

namespace {

using platform::decode_png;
using testpng::Bytes;

// A 4x3 frame whose alpha straddles the opaque threshold and whose colours are all distinct.
Bytes sample_rgba() {
    Bytes rgba;
    const int alphas[] = {0, 127, 128, 255};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            rgba.push_back(static_cast<std::uint8_t>(10 + x * 50));
            rgba.push_back(static_cast<std::uint8_t>(20 + y * 70));
            rgba.push_back(static_cast<std::uint8_t>(x * y * 17));
            rgba.push_back(static_cast<std::uint8_t>(alphas[(x + y) % 4]));
        }
    }
    return rgba;
}

TEST(DecodePng, RgbaComesBackByteForByte) {
    const Bytes rgba = sample_rgba();
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        testpng::Options options;
        options.interlaced = interlaced;
        const Bytes file = testpng::encode_rgba(4, 3, rgba, options);
        platform::ImageRef image = decode_png(file.data(), file.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 4);
        EXPECT_EQ(image->height, 3);
        ASSERT_EQ(image->frame_count(), 1);
        EXPECT_EQ(image->frames[0], rgba);
        EXPECT_EQ(image->handle_x, 0.0f);
        EXPECT_EQ(image->handle_y, 0.0f);
    }
}

TEST(DecodePng, GammaChunkChangesNoValue) {
    const Bytes rgba = sample_rgba();
    testpng::Options options;
    options.gamma = 1.0 / 1.8;
    const Bytes file = testpng::encode_rgba(4, 3, rgba, options);
    ASSERT_NE(testpng::find_chunk(file, "gAMA"), 0u);
    platform::ImageRef image = decode_png(file.data(), file.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frames[0], rgba);
}

TEST(DecodePng, PaletteWithTransparencyExpandsToRgba) {
    testpng::Options options;
    options.colour_type = PNG_COLOR_TYPE_PALETTE;
    options.palette = {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}};
    options.palette_alpha = {0, 200};  // the third entry has no alpha: opaque
    const Bytes indices = {0, 1, 2, 2, 1, 0};
    const Bytes file = testpng::encode(3, 2, indices, 3, options);
    platform::ImageRef image = decode_png(file.data(), file.size());
    ASSERT_TRUE(image);
    const Bytes expected = {255, 0, 0, 0,   0, 255, 0, 200, 1, 2, 3, 255,
                            1, 2, 3, 255,   0, 255, 0, 200, 255, 0, 0, 0};
    EXPECT_EQ(image->frames[0], expected);
}

TEST(DecodePng, GreyAndRgbBecomeOpaqueRgba) {
    struct Case {
        const char* name;
        int colour_type;
        int depth;
        Bytes packed;  // two pixels
        std::size_t stride;
        Bytes expected;
    };
    const Case cases[] = {
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, {7, 250}, 2, {7, 7, 7, 255, 250, 250, 250, 255}},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, {0x40}, 1, {0, 0, 0, 255, 255, 255, 255, 255}},
        // 16-bit channels keep their high byte.
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD, 0x01, 0xFF}, 4,
         {0xAB, 0xAB, 0xAB, 255, 0x01, 0x01, 0x01, 255}},
        {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 127, 10, 128}, 4,
         {9, 9, 9, 127, 10, 10, 10, 128}},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, 6, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgba16", PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 0x80, 0, 9, 9, 8, 8, 7, 7, 0x7F, 0xFF}, 16,
         {1, 2, 3, 0x80, 9, 8, 7, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testpng::Options options;
        options.colour_type = c.colour_type;
        options.bit_depth = c.depth;
        const Bytes file = testpng::encode(2, 1, c.packed, c.stride, options);
        ASSERT_FALSE(file.empty());
        platform::ImageRef image = decode_png(file.data(), file.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->frames[0], c.expected);
    }
}

TEST(DecodePng, CutShortAtAnyLengthGivesNull) {
    register_embedded_images();
    platform::StreamRef stream = platform::open_file_stream("incbin::green.png", true, false);
    ASSERT_TRUE(stream);
    Bytes file(4096);
    file.resize(stream->read(file.data(), file.size()));
    ASSERT_TRUE(decode_png(file.data(), file.size()));
    for (std::size_t length = 0; length < file.size(); ++length) {
        // A copy of exactly that length, so a read past it is a real overrun the sanitizer sees.
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(decode_png(cut.data(), cut.size())) << "length " << length;
    }
}

TEST(DecodePng, DamagedBytesGiveNull) {
    const Bytes good = testpng::encode_rgba(4, 3, sample_rgba());
    ASSERT_TRUE(decode_png(good.data(), good.size()));
    const std::size_t ihdr = testpng::find_chunk(good, "IHDR");
    const std::size_t idat = testpng::find_chunk(good, "IDAT");
    ASSERT_NE(idat, 0u);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b[1] = 'p';  // "\x89pNG"
        cases.push_back({"signature", b});
    }
    {
        Bytes b = good;
        b[idat + 8] ^= 0x01;  // the CRC no longer matches
        cases.push_back({"idat_crc", b});
    }
    {
        Bytes b = good;
        b[ihdr + 8 + 8] = 3;  // a bit depth of 3 does not exist
        testpng::fix_crc(b, ihdr);
        cases.push_back({"ihdr_depth", b});
    }
    {
        Bytes b = good;
        b[idat + 8] ^= 0x20;  // zlib header check fails, with a valid chunk CRC
        testpng::fix_crc(b, idat);
        cases.push_back({"zlib_header", b});
    }
    {
        Bytes b = good;
        const std::uint32_t length = testpng::read_be32(&b[idat]);
        b[idat + 8 + length - 1] ^= 0xFF;  // the Adler-32 at the end of the zlib stream
        testpng::fix_crc(b, idat);
        cases.push_back({"zlib_checksum", b});
    }
    {
        Bytes b = good;
        testpng::write_be32(&b[ihdr + 8], 0);  // zero width
        testpng::fix_crc(b, ihdr);
        cases.push_back({"zero_width", b});
    }
    {
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat));
        b.insert(b.end(), good.begin() + static_cast<std::ptrdiff_t>(testpng::find_chunk(good, "IEND")), good.end());
        cases.push_back({"no_idat", b});
    }
    {
        // An ancillary chunk whose length field claims 2 GB: refused, never allocated.
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat));
        const Bytes lie = {0x7F, 0xFF, 0xFF, 0xF0, 'p', 'H', 'Y', 's', 0, 0, 0, 1};
        b.insert(b.end(), lie.begin(), lie.end());
        b.insert(b.end(), good.begin() + static_cast<std::ptrdiff_t>(idat), good.end());
        cases.push_back({"huge_chunk_length", b});
    }
    cases.push_back({"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'}});
    cases.push_back({"empty", Bytes{}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode_png(c.bytes.data(), c.bytes.size()));
    }
    EXPECT_FALSE(decode_png(nullptr, 100));
}

// A header that claims a huge picture must be refused before its pixels are allocated:
// the file is a few dozen bytes and could never hold them.
TEST(DecodePng, HugeDimensionsGiveNull) {
    const Bytes good = testpng::encode_rgba(4, 3, sample_rgba());
    const std::size_t ihdr = testpng::find_chunk(good, "IHDR");
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {100000, 100000}, {8000, 8000}, {1u << 30, 1}, {1, 0x7FFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Bytes b = good;
        testpng::write_be32(&b[ihdr + 8], w);
        testpng::write_be32(&b[ihdr + 12], h);
        testpng::fix_crc(b, ihdr);
        EXPECT_FALSE(decode_png(b.data(), b.size()));
    }
}

TEST(DecodePng, LargestAllowedPictureThatTheDataHoldsDecodes) {
    // 2000x1000 transparent pixels compress to a few kilobytes: plausible data, so it loads.
    const Bytes rgba(static_cast<std::size_t>(2000) * 1000 * 4, 0);
    const Bytes file = testpng::encode_rgba(2000, 1000, rgba);
    platform::ImageRef image = decode_png(file.data(), file.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2000);
    EXPECT_EQ(image->height, 1000);
}

}  // namespace
