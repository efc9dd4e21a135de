// Pixel comparison of a screen shot against a headless picture, as shown at any scale.
#include "display_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace xtest {

namespace {

// Checks a screen shot pixel by pixel against an 800x600 RGB picture, placed one to one, blown up
// by a whole-number scale, or shrunk with bilinear sampling. Each compare entry first calls fits,
// which rejects a shot too small for the rectangle or a picture of the wrong size. It then works
// out the wanted colour of every shot pixel and hands it to tally, which adds to one PictureDiff
// and writes up to eight examples into a shared stream.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Tallies one pixel of the shot against the colour it should have.
void tally(PictureDiff& diff, std::ostringstream& out, int x, int y, RgbImage::Pixel got,
           const int want[3], int tolerance) {
    // The distance is the largest single channel gap, so a pixel 3 off in red and 1 off in blue
    // counts as 3.
    const int apart = std::max({std::abs(got.r - want[0]), std::abs(got.g - want[1]),
                                std::abs(got.b - want[2])});
    if (apart == 0) return;
    ++diff.inexact;
    diff.largest = std::max(diff.largest, apart);
    // inexact and largest take in every mismatch, even one within tolerance; only gaps past it
    // count as differing.
    if (apart <= tolerance) return;
    // The post-increment tests the old count, so the first eight differing pixels (counts 0 to 7)
    // are written out.
    if (diff.differing++ < 8) {
        out << "(" << x << "," << y << ") got " << int{got.r} << "," << int{got.g} << ","
            << int{got.b} << " want " << want[0] << "," << want[1] << "," << want[2] << "; ";
    }
}

// False, with every pixel counted as differing, when the shot cannot hold the rectangle.
bool fits(const RgbImage& shot, int left, int top, int width, int height,
          const std::vector<std::uint8_t>& expected, PictureDiff& diff) {
    // expected must hold exactly 800*600*3 bytes, whatever size the rectangle is.
    if (left >= 0 && top >= 0 && shot.width >= left + width && shot.height >= top + height &&
        expected.size() == static_cast<std::size_t>(kWidth) * kHeight * 3) {
        return true;
    }
    // Every pixel of the rectangle counts as both differing and inexact, so a failed scale-2 fit
    // reports 1600*1200.
    diff.differing = diff.inexact = width * height;
    diff.examples = "the shot does not hold the picture";
    return false;
}

std::uint8_t picture_at(const std::vector<std::uint8_t>& picture, int x, int y, int c) {
    // size_t keeps the row offset from overflowing int.
    return picture[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c];
}

}  // namespace

PictureDiff compare_picture(const RgbImage& shot, int left, int top,
                            const std::vector<std::uint8_t>& expected, int tolerance) {
    return compare_scaled_picture(shot, left, top, 1, expected, tolerance);
}

PictureDiff compare_scaled_picture(const RgbImage& shot, int left, int top, int scale,
                                   const std::vector<std::uint8_t>& expected, int tolerance) {
    PictureDiff diff;
    if (!fits(shot, left, top, kWidth * scale, kHeight * scale, expected, diff)) return diff;
    std::ostringstream out;
    for (int y = 0; y < kHeight * scale; ++y) {
        for (int x = 0; x < kWidth * scale; ++x) {
            // Integer division maps each shot pixel back to its source pixel: at scale 2, shot
            // pixels (0..1, 0..1) all want picture pixel (0,0).
            const int want[3] = {picture_at(expected, x / scale, y / scale, 0),
                                 picture_at(expected, x / scale, y / scale, 1),
                                 picture_at(expected, x / scale, y / scale, 2)};
            // x and y are reported relative to (left, top), not as shot coordinates.
            tally(diff, out, x, y, shot.at(left + x, top + y), want, tolerance);
        }
    }
    diff.examples = out.str();
    return diff;
}

PictureDiff compare_filtered_picture(const RgbImage& shot, int left, int top, int width,
                                     int height, const std::vector<std::uint8_t>& expected,
                                     int tolerance) {
    PictureDiff diff;
    if (!fits(shot, left, top, width, height, expected, diff)) return diff;
    std::ostringstream out;
    for (int y = 0; y < height; ++y) {
        // Maps the row's centre onto picture rows: for height 300, row 0 gives v = 0.5*2 - 0.5 =
        // 0.5, halfway between picture rows 0 and 1.
        const double v = (y + 0.5) * kHeight / height - 0.5;
        // When enlarging, v can go below zero: for height 1200, row 0 gives v = -0.25. y0 then
        // clamps to 0 and fy clamps to 0, so the edge row is used.
        const int y0 = std::clamp(static_cast<int>(std::floor(v)), 0, kHeight - 1);
        // On the last picture row y1 equals y0, so the edge row is sampled twice.
        const int y1 = std::min(y0 + 1, kHeight - 1);
        const double fy = std::clamp(v - y0, 0.0, 1.0);
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) * kWidth / width - 0.5;
            const int x0 = std::clamp(static_cast<int>(std::floor(u)), 0, kWidth - 1);
            const int x1 = std::min(x0 + 1, kWidth - 1);
            const double fx = std::clamp(u - x0, 0.0, 1.0);
            int want[3];
            for (int c = 0; c < 3; ++c) {
                const double top_row = picture_at(expected, x0, y0, c) * (1 - fx) +
                                       picture_at(expected, x1, y0, c) * fx;
                const double bottom_row = picture_at(expected, x0, y1, c) * (1 - fx) +
                                          picture_at(expected, x1, y1, c) * fx;
                // Rounding here can differ by a level from the shown image, which is what a small
                // tolerance absorbs.
                want[c] = static_cast<int>(std::lround(top_row * (1 - fy) + bottom_row * fy));
            }
            tally(diff, out, x, y, shot.at(left + x, top + y), want, tolerance);
        }
    }
    diff.examples = out.str();
    return diff;
}

int lit_outside(const RgbImage& shot, int left, int top, int width, int height) {
    int lit = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            // A pixel counts as lit when it differs in any way from a value-initialised Pixel.
            if (!inside && !(shot.at(x, y) == RgbImage::Pixel{})) ++lit;
        }
    }
    return lit;
}

RgbImage picture_image(const std::vector<std::uint8_t>& rgb) {
    RgbImage image;
    image.width = kWidth;
    image.height = kHeight;
    // Width and height are set to 800x600 whatever the size of rgb.
    image.rgb = rgb;
    return image;
}

}  // namespace xtest
