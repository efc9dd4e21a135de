// The pixel rule: which screen pixels a frame covers at a position, turn and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "platform/common/pixel_rule.h"
#include "platform/image.h"

namespace {

using platform::Coverage;
using platform::cover_frame;
using platform::Image;
using platform::Placement;
using Pixel = std::pair<int, int>;

// A frame of `w` x `h` whose pixel (x, y) has colour (x, y, 7) and the alpha `alpha(x, y)`.
template <typename AlphaFn>
platform::ImageRef make_frame(int w, int h, float hx, float hy, AlphaFn alpha) {
    auto image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    image->handle_x = hx;
    image->handle_y = hy;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7,
                                     static_cast<std::uint8_t>(alpha(x, y))});
        }
    }
    image->frames.push_back(std::move(rgba));
    return image;
}

// An uneven pattern: alphas right at the threshold, no symmetry to hide a wrong turn.
int uneven_alpha(int x, int y) {
    const int alphas[] = {255, 128, 127, 0, 200, 255, 64};
    return alphas[(x * 3 + y * 5 + x * y) % 7];
}

std::set<Pixel> covered(const Coverage& c) {
    std::set<Pixel> out;
    for (int y = c.top; y < c.top + c.height; ++y) {
        for (int x = c.left; x < c.left + c.width; ++x) {
            if (c.covers(x, y)) out.insert({x, y});
        }
    }
    return out;
}

const std::uint8_t* covered_rgba(const Coverage& c, int x, int y) {
    return &c.rgba[(static_cast<std::size_t>(y - c.top) * c.width + (x - c.left)) * 4];
}

TEST(CoverFrame, UnturnedAtWholePixelsIsTheOpaqueSetWithItsOwnColours) {
    const platform::ImageRef image = make_frame(7, 5, 3.0f, 2.0f, uneven_alpha);
    const Coverage c = cover_frame(*image, 0, Placement{100.0f, 50.0f});
    std::set<Pixel> expected;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (uneven_alpha(x, y) >= 128) expected.insert({100 - 3 + x, 50 - 2 + y});
        }
    }
    EXPECT_EQ(covered(c), expected);
    for (const Pixel& p : expected) {
        const std::uint8_t* rgba = covered_rgba(c, p.first, p.second);
        EXPECT_EQ(rgba[0], p.first - 97);
        EXPECT_EQ(rgba[1], p.second - 48);
        EXPECT_EQ(rgba[2], 7);
    }
}

TEST(CoverFrame, QuarterTurnsMapEveryPixelExactly) {
    const platform::ImageRef image = make_frame(7, 5, 3.0f, 2.0f, uneven_alpha);
    const int x0 = 200, y0 = 100;
    // Where frame pixel (px, py) lands, per turn: its centre's offset (u, v) from the handle
    // turned clockwise with y down.
    struct Turn {
        float degrees;
        int cos, sin;
    };
    for (const Turn t : {Turn{90.0f, 0, 1}, Turn{180.0f, -1, 0}, Turn{270.0f, 0, -1},
                         Turn{-90.0f, 0, -1}, Turn{450.0f, 0, 1}}) {
        SCOPED_TRACE(t.degrees);
        const Coverage c = cover_frame(*image, 0, Placement{static_cast<float>(x0), static_cast<float>(y0), t.degrees});
        std::set<Pixel> expected;
        for (int py = 0; py < 5; ++py) {
            for (int px = 0; px < 7; ++px) {
                if (uneven_alpha(px, py) < 128) continue;
                // Doubled, to stay in integers: centre offsets are odd halves.
                const int u2 = 2 * px + 1 - 6, v2 = 2 * py + 1 - 4;
                const int sx2 = 2 * x0 + u2 * t.cos - v2 * t.sin;
                const int sy2 = 2 * y0 + u2 * t.sin + v2 * t.cos;
                const Pixel screen{(sx2 - 1) / 2, (sy2 - 1) / 2};
                expected.insert(screen);
                if (c.covers(screen.first, screen.second)) {
                    const std::uint8_t* rgba = covered_rgba(c, screen.first, screen.second);
                    EXPECT_EQ(rgba[0], px);
                    EXPECT_EQ(rgba[1], py);
                }
            }
        }
        EXPECT_EQ(covered(c), expected);
    }
}

// A fully opaque frame covers exactly the pixels whose centres fall inside its turned
// rectangle; the corners are turned forward here, independently of the rule's inverse.
TEST(CoverFrame, TurnedOpaqueFrameCoversThePixelCentresInsideItsRectangle) {
    const platform::ImageRef image = make_frame(10, 6, 5.0f, 3.0f, [](int, int) { return 255; });
    for (float degrees : {45.0f, 135.0f, 30.0f, 315.0f}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180.0;
        const double cx = 300.0, cy = 200.0;
        double corner[4][2];
        const double local[4][2] = {{-5, -3}, {5, -3}, {5, 3}, {-5, 3}};
        for (int k = 0; k < 4; ++k) {
            corner[k][0] = cx + local[k][0] * std::cos(a) - local[k][1] * std::sin(a);
            corner[k][1] = cy + local[k][0] * std::sin(a) + local[k][1] * std::cos(a);
        }
        const Coverage c = cover_frame(*image, 0, Placement{300.0f, 200.0f, degrees});
        int inside_count = 0;
        for (int y = 180; y < 220; ++y) {
            for (int x = 280; x < 320; ++x) {
                // Inside a convex polygon: the same side of every edge; skip centres that sit
                // on an edge to within rounding.
                bool inside = true;
                bool on_edge = false;
                for (int k = 0; k < 4; ++k) {
                    const double* p = corner[k];
                    const double* q = corner[(k + 1) % 4];
                    const double cross = (q[0] - p[0]) * (y + 0.5 - p[1]) - (q[1] - p[1]) * (x + 0.5 - p[0]);
                    if (std::fabs(cross) < 1e-6) on_edge = true;
                    if (cross < 0) inside = false;
                }
                if (on_edge) continue;
                EXPECT_EQ(c.covers(x, y), inside) << x << "," << y;
                inside_count += inside;
            }
        }
        EXPECT_NEAR(inside_count, 60, 8);
    }
}

// Between texel centres the alpha is interpolated: stretched four times, an opaque texel
// beside a clear one covers up to the point half way between their centres.
TEST(CoverFrame, ScaledAlphaIsSampledBilinearly) {
    const platform::ImageRef image = make_frame(2, 1, 0.0f, 0.0f, [](int x, int) { return x == 0 ? 255 : 0; });
    const Coverage c = cover_frame(*image, 0, Placement{10.0f, 20.0f, 0.0f, 4.0f, 3.0f});
    std::set<Pixel> expected;
    for (int y = 20; y < 23; ++y) {
        for (int x = 10; x < 14; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(covered(c), expected);
}

TEST(CoverFrame, ColourIsSampledBilinearlyToo) {
    platform::ImageRef image = make_frame(2, 1, 0.0f, 0.0f, [](int, int) { return 255; });
    image->frames[0][0] = 0;    // red of the left texel
    image->frames[0][4] = 200;  // red of the right texel
    const Coverage c = cover_frame(*image, 0, Placement{0.0f, 0.0f, 0.0f, 4.0f, 1.0f});
    // Pixel centres at 0.5 / 4 steps: left of the first texel centre clamps, then 1/8, 3/8 ...
    const int expected_red[] = {0, 0, 25, 75, 125, 175, 200, 200};
    for (int x = 0; x < 8; ++x) {
        ASSERT_TRUE(c.covers(x, 0)) << x;
        EXPECT_EQ(covered_rgba(c, x, 0)[0], expected_red[x]) << x;
    }
}

TEST(CoverFrame, WholePixelMovesShiftTheSetExactly) {
    const platform::ImageRef image = make_frame(9, 7, 4.5f, 3.5f, uneven_alpha);
    for (float degrees : {0.0f, 45.0f, 90.0f, 225.0f}) {
        SCOPED_TRACE(degrees);
        const std::set<Pixel> at_origin = covered(cover_frame(*image, 0, Placement{0.0f, 0.0f, degrees, 2.0f, 2.0f}));
        std::set<Pixel> moved;
        for (const Pixel& p : covered(cover_frame(*image, 0, Placement{317.0f, -41.0f, degrees, 2.0f, 2.0f}))) {
            moved.insert({p.first - 317, p.second + 41});
        }
        EXPECT_FALSE(at_origin.empty());
        EXPECT_EQ(moved, at_origin);
    }
}

TEST(CoverFrame, NothingForAFrameItDoesNotHaveOrAFlatScale) {
    const platform::ImageRef image = make_frame(3, 3, 0.0f, 0.0f, [](int, int) { return 255; });
    EXPECT_TRUE(covered(cover_frame(*image, 1, Placement{})).empty());
    EXPECT_TRUE(covered(cover_frame(*image, -1, Placement{})).empty());
    EXPECT_TRUE(covered(cover_frame(*image, 0, Placement{0, 0, 0, 0.0f, 1.0f})).empty());
    EXPECT_TRUE(covered(cover_frame(*image, 0, Placement{0, 0, NAN, 1.0f, 1.0f})).empty());
    EXPECT_EQ(covered(cover_frame(*image, 0, Placement{})).size(), 9u);
}

}  // namespace
