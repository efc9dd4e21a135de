// Pixel comparison of a screen shot against a headless picture.
#include "display_compare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace xtest {

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 600;
}  // namespace

PictureDiff compare_picture(const RgbImage& shot, int left, int top,
                            const std::vector<std::uint8_t>& expected, int tolerance) {
    PictureDiff diff;
    if (left < 0 || top < 0 || shot.width < left + kWidth || shot.height < top + kHeight ||
        expected.size() != static_cast<std::size_t>(kWidth) * kHeight * 3) {
        diff.differing = diff.inexact = kWidth * kHeight;
        diff.examples = "the shot does not hold the picture";
        return diff;
    }
    std::ostringstream out;
    int shown = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const RgbImage::Pixel got = shot.at(left + x, top + y);
            const std::uint8_t* want = &expected[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const int apart = std::max({std::abs(got.r - want[0]), std::abs(got.g - want[1]),
                                        std::abs(got.b - want[2])});
            if (apart == 0) continue;
            ++diff.inexact;
            diff.largest = std::max(diff.largest, apart);
            if (apart <= tolerance) continue;
            ++diff.differing;
            if (shown++ < 8) {
                out << "(" << x << "," << y << ") got " << int{got.r} << "," << int{got.g} << ","
                    << int{got.b} << " want " << int{want[0]} << "," << int{want[1]} << ","
                    << int{want[2]} << "; ";
            }
        }
    }
    diff.examples = out.str();
    return diff;
}

RgbImage picture_image(const std::vector<std::uint8_t>& rgb) {
    RgbImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgb = rgb;
    return image;
}

}  // namespace xtest
