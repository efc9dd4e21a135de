// The pixel rule: which screen pixels a frame covers, and with what colour, when it is
// drawn at a position, rotation and scale. The overlap tests and the headless renderer both
// use it, so what collides is exactly what is drawn; the OpenGL renderer is set up to match.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace platform {

// A turn by `degrees` clockwise on the screen (y down). Quarter turns are exact, so a frame
// turned by them keeps its pixels on whole pixels. The one turn that the pixel rule, the
// overlap tests and both renderers use.
struct Turn {
    double cos;
    double sin;
};
Turn turn_for(float degrees);

struct Placement {
    float x = 0.0f;  // where the frame's handle lands, screen pixels
    float y = 0.0f;
    float rotation = 0.0f;  // degrees, clockwise on the screen, about the handle
    float scale_x = 1.0f;
    float scale_y = 1.0f;
};

// The screen pixels one frame covers: a bounding box and, for each pixel in it, the
// sampled RGBA with alpha 255 where the pixel is drawn and 0 where it is not.
struct Coverage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom

    bool covers(int sx, int sy) const {
        const int u = sx - left;
        const int v = sy - top;
        return u >= 0 && v >= 0 && u < width && v < height &&
               rgba[(static_cast<std::size_t>(v) * width + u) * 4 + 3] != 0;
    }
};

// A screen pixel (sx, sy) is covered when its centre (sx + 0.5, sy + 0.5), carried back
// into the frame (undoing rotation and scale about the handle), falls inside the frame's
// rectangle and the frame's alpha sampled bilinearly there (texel centres at i + 0.5,
// clamped to the frame's edge) is at least 0.5. Unrotated at a whole-pixel position with a
// whole-pixel handle this is exactly the frame's opaque set, each pixel with its own colour.
Coverage cover_frame(const Image& image, int frame, const Placement& placement);

}  // namespace platform
