// Which screen pixels a frame covers, and with what colour: the one rule behind both the
// overlap tests and the headless renderer.
#include "platform/common/pixel_rule.h"

#include <cmath>

namespace platform {
namespace {

// Slack for the bounding box, far below a pixel, far above double rounding at screen sizes.
constexpr double kSlack = 1e-7;

// Bilinear sample of channel `c` at frame coordinates (fx, fy), texel centres at i + 0.5,
// clamped to the edge as the display samples it.
struct Sampler {
    const std::uint8_t* pixels;
    int width;
    int height;

    void at(double fx, double fy, double out[4]) const {
        const double tx = fx - 0.5;
        const double ty = fy - 0.5;
        const double x0f = std::floor(tx);
        const double y0f = std::floor(ty);
        const double ax = tx - x0f;
        const double ay = ty - y0f;
        const int x0 = clamp(static_cast<int>(x0f), width);
        const int x1 = clamp(static_cast<int>(x0f) + 1, width);
        const int y0 = clamp(static_cast<int>(y0f), height);
        const int y1 = clamp(static_cast<int>(y0f) + 1, height);
        const std::uint8_t* p00 = texel(x0, y0);
        const std::uint8_t* p10 = texel(x1, y0);
        const std::uint8_t* p01 = texel(x0, y1);
        const std::uint8_t* p11 = texel(x1, y1);
        for (int c = 0; c < 4; ++c) {
            const double top = p00[c] + (p10[c] - p00[c]) * ax;
            const double bottom = p01[c] + (p11[c] - p01[c]) * ax;
            out[c] = top + (bottom - top) * ay;
        }
    }

    static int clamp(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }
    const std::uint8_t* texel(int x, int y) const {
        return pixels + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

std::uint8_t to_byte(double v) {
    const double r = std::floor(v + 0.5);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// The plain case, a straight copy of the opaque pixels: unturned, unscaled, the frame's
// corner on a pixel edge. The general path gives exactly this (every sample falls on a
// texel centre); this only saves the arithmetic for the many blocks of every frame.
Coverage copy_opaque(const Image& image, const std::uint8_t* pixels, int left, int top) {
    Coverage out;
    out.left = left;
    out.top = top;
    out.width = image.width;
    out.height = image.height;
    out.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i * 4 + 3] >= kOpaqueAlpha) {
            out.rgba[i * 4 + 0] = pixels[i * 4 + 0];
            out.rgba[i * 4 + 1] = pixels[i * 4 + 1];
            out.rgba[i * 4 + 2] = pixels[i * 4 + 2];
            out.rgba[i * 4 + 3] = 255;
        }
    }
    return out;
}

// The pixels whose centres can fall inside the frame's rectangle, turned and scaled about
// its handle placed at (px, py) relative to a base pixel: every pixel the frame can cover.
PixelBox covered_span(const Image& image, const Turn& turn, double px, double py,
                      double scale_x, double scale_y) {
    const double hx = image.handle_x;
    const double hy = image.handle_y;
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (int corner = 0; corner < 4; ++corner) {
        const double u = ((corner & 1) ? image.width - hx : -hx) * scale_x;
        const double v = ((corner & 2) ? image.height - hy : -hy) * scale_y;
        const double sx = px + u * turn.cos - v * turn.sin;
        const double sy = py + u * turn.sin + v * turn.cos;
        min_x = std::fmin(min_x, sx);
        max_x = std::fmax(max_x, sx);
        min_y = std::fmin(min_y, sy);
        max_y = std::fmax(max_y, sy);
    }
    // Pixels whose centres can lie inside: sx + 0.5 in [min, max).
    return PixelBox{static_cast<int>(std::ceil(min_x - 0.5 - kSlack)),
                    static_cast<int>(std::ceil(min_y - 0.5 - kSlack)),
                    static_cast<int>(std::ceil(max_x - 0.5 + kSlack)) - 1,
                    static_cast<int>(std::ceil(max_y - 0.5 + kSlack)) - 1};
}

bool placeable(const Image& image, const Placement& placement) {
    return image.width > 0 && image.height > 0 && std::isfinite(placement.x) &&
           std::isfinite(placement.y) && std::isfinite(placement.rotation) &&
           std::isfinite(placement.scale_x) && std::isfinite(placement.scale_y) &&
           placement.scale_x != 0.0f && placement.scale_y != 0.0f;
}

}  // namespace

Turn turn_for(float degrees) {
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    if (d < 0) d += 360.0;
    // Quarter turns are exact: std::cos(pi / 2) is not 0, and a tank turned by 90 degrees
    // must map every pixel exactly.
    if (d == 0.0) return {1.0, 0.0};
    if (d == 90.0) return {0.0, 1.0};
    if (d == 180.0) return {-1.0, 0.0};
    if (d == 270.0) return {0.0, -1.0};
    const double radians = d * (3.14159265358979323846 / 180.0);
    return {std::cos(radians), std::sin(radians)};
}

PixelBox frame_box(const Image& image, int x, int y, float rotation, float scale_x,
                   float scale_y) {
    const Placement placement{static_cast<float>(x), static_cast<float>(y), rotation, scale_x, scale_y};
    if (!placeable(image, placement)) return PixelBox{0, 0, -1, -1};
    const PixelBox span = covered_span(image, turn_for(rotation), 0.0, 0.0, scale_x, scale_y);
    return PixelBox{x + span.left, y + span.top, x + span.right, y + span.bottom};
}

Coverage cover_frame(const Image& image, int frame, const Placement& placement) {
    if (frame < 0 || frame >= image.frame_count() || !placeable(image, placement)) return {};
    const double scale_x = placement.scale_x;
    const double scale_y = placement.scale_y;
    const std::uint8_t* pixels = image.frames[static_cast<std::size_t>(frame)].data();
    const double hx = image.handle_x;
    const double hy = image.handle_y;
    const Turn turn = turn_for(placement.rotation);

    // Work relative to the whole-pixel part of the position, so that moving a frame by whole
    // pixels shifts its covered set exactly; the overlap tests rely on that.
    const double base_x = std::floor(static_cast<double>(placement.x));
    const double base_y = std::floor(static_cast<double>(placement.y));
    const double px = placement.x - base_x;
    const double py = placement.y - base_y;
    const int ibase_x = static_cast<int>(base_x);
    const int ibase_y = static_cast<int>(base_y);

    if (turn.cos == 1.0 && scale_x == 1.0 && scale_y == 1.0 && px - hx == std::floor(px - hx) &&
        py - hy == std::floor(py - hy)) {
        return copy_opaque(image, pixels, ibase_x + static_cast<int>(px - hx),
                           ibase_y + static_cast<int>(py - hy));
    }

    const PixelBox span = covered_span(image, turn, px, py, scale_x, scale_y);
    const int left = span.left, top = span.top, right = span.right, bottom = span.bottom;
    if (right < left || bottom < top) return {};

    Coverage out;
    out.left = ibase_x + left;
    out.top = ibase_y + top;
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const Sampler sampler{pixels, image.width, image.height};
    for (int j = 0; j < out.height; ++j) {
        const double qy = top + j + 0.5 - py;
        for (int i = 0; i < out.width; ++i) {
            const double qx = left + i + 0.5 - px;
            // Undo the turn (clockwise with y down), then the scale, both about the handle.
            const double fx = (qx * turn.cos + qy * turn.sin) / scale_x + hx;
            const double fy = (-qx * turn.sin + qy * turn.cos) / scale_y + hy;
            if (!(fx >= 0.0 && fx < image.width && fy >= 0.0 && fy < image.height)) continue;
            double rgba[4];
            sampler.at(fx, fy, rgba);
            if (rgba[3] < 127.5) continue;  // alpha below 0.5 of full
            std::uint8_t* out_pixel = &out.rgba[(static_cast<std::size_t>(j) * out.width + i) * 4];
            out_pixel[0] = to_byte(rgba[0]);
            out_pixel[1] = to_byte(rgba[1]);
            out_pixel[2] = to_byte(rgba[2]);
            out_pixel[3] = 255;
        }
    }
    return out;
}

}  // namespace platform
