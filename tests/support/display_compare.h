// Comparing what the real backend showed on an X screen with the headless backend's
// picture of the same scene, for the display's window and full-screen tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xserver.h"

namespace xtest {

struct PictureDiff {
    int differing = 0;     // pixels of the 800x600 picture farther apart than the tolerance
    int inexact = 0;       // pixels not exactly equal
    int largest = 0;       // the largest difference of one channel, 0..255
    std::string examples;  // the first few, "(x,y) got r,g,b want r,g,b"
};

// Compares the 800x600 picture whose top-left pixel is (left, top) in `shot` with
// `expected` (800*600*3 bytes, rows top to bottom). A pixel differs when a channel is more
// than `tolerance` apart: a tolerance of a few levels passes the rounding of filtered
// colours and still catches every pixel drawn by one side and not the other. A shot too
// small to hold the picture counts every pixel as differing.
PictureDiff compare_picture(const RgbImage& shot, int left, int top,
                            const std::vector<std::uint8_t>& expected, int tolerance = 0);

// The same for the picture shown `scale` times larger: each pixel of the picture must fill
// the whole scale x scale square that stands for it, from (left, top) on. Counts pixels of
// the shot.
PictureDiff compare_scaled_picture(const RgbImage& shot, int left, int top, int scale,
                                   const std::vector<std::uint8_t>& expected, int tolerance = 0);

// The same for the picture scaled down to width x height with bilinear filtering, each
// pixel of the shot sampled where its centre falls on the picture (clamped at its edges).
PictureDiff compare_filtered_picture(const RgbImage& shot, int left, int top, int width,
                                     int height, const std::vector<std::uint8_t>& expected,
                                     int tolerance);

// Pixels of `shot` outside the width x height rectangle at (left, top) that are not black:
// the bars around a picture must be.
int lit_outside(const RgbImage& shot, int left, int top, int width, int height);

// The 800x600 picture as an RgbImage, for saving it beside a shot.
RgbImage picture_image(const std::vector<std::uint8_t>& rgb);

}  // namespace xtest
