// Reading the committed image files and their pixels, for the assets tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/image.h"

namespace assets_test {

inline std::vector<std::uint8_t> read_committed(const std::string& name) {
    std::ifstream in(std::string(BRAKMOOR_ASSETS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
    bool rgb_is(int red, int green, int blue) const { return r == red && g == green && b == blue; }
    bool opaque() const { return a >= platform::kOpaqueAlpha; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << " alpha " << p.a << ")";
}

struct Rgb {
    int r, g, b;
};

// One frame of a decoded image, read by pixel.
class Pixels {
public:
    Pixels() = default;
    explicit Pixels(platform::ImageRef image, int frame = 0)
        : image_(std::move(image)), frame_(frame) {}
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    Rgba at(int x, int y) const {
        const std::uint8_t* p =
            &image_->frames[frame_][(static_cast<std::size_t>(y) * image_->width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool opaque(int x, int y) const { return at(x, y).opaque(); }
    int count_opaque() const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) n += opaque(x, y);
        return n;
    }

private:
    platform::ImageRef image_;
    int frame_ = 0;
};

// Decodes a committed file with the platform's own decoder, the one the game loads with,
// and fails fatally unless it is one frame of width x height. Call through
// ASSERT_NO_FATAL_FAILURE.
inline void decode_committed(const std::string& name, int width, int height, Pixels* out) {
    const std::vector<std::uint8_t> bytes = read_committed(name);
    platform::ImageRef image = platform::decode_png(bytes.data(), bytes.size());
    ASSERT_TRUE(image) << name << " does not decode";
    ASSERT_EQ(image->frame_count(), 1) << name;
    ASSERT_EQ(image->width, width) << name;
    ASSERT_EQ(image->height, height) << name;
    *out = Pixels(image);
}

}  // namespace assets_test
