// Images: decoding the embedded PNGs into frames, handles, and the pixel-exact overlap tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a display backend keeps for one frame it has drawn (a texture). Made on the
// frame's first draw, released with its image.
struct Drawable {
    virtual ~Drawable() = default;
};

struct OverlapMasks;  // cached opaque masks of each frame, built by the overlap tests

// An image: one or more frames of equal size, each 8-bit RGBA, rows top to bottom.
struct Image {
    Image();
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width = 0;   // of one frame, pixels
    int height = 0;  // of one frame, pixels
    // Where a frame's draw position lands, measured from its top-left corner.
    float handle_x = 0.0f;
    float handle_y = 0.0f;
    // frames[k] holds width * height * 4 bytes, RGBA.
    std::vector<std::vector<std::uint8_t>> frames;

    mutable std::vector<std::unique_ptr<Drawable>> drawables;  // per frame, display's own
    mutable std::unique_ptr<OverlapMasks> masks;               // built on first overlap test

    int frame_count() const { return static_cast<int>(frames.size()); }
};
using ImageRef = std::shared_ptr<Image>;

// A pixel is opaque, drawn and counted in overlap tests, when its alpha reaches this.
constexpr int kOpaqueAlpha = 128;

// Decodes PNG bytes to one RGBA frame (8 bits a channel, no gamma correction).
// Null for bytes that are not a whole, decodable PNG; never throws.
ImageRef decode_png(const std::uint8_t* data, std::size_t size);

// Loads the image at `path` (see open_file_stream) as one frame with handle (0, 0).
// `flags` -1 means the defaults: bilinear sampling clamped to the edge. Null when the path
// cannot be opened or does not decode.
ImageRef load_image(const std::string& path, int flags);

// Loads `path` and cuts it into `count` frames of cell_width x cell_height, frame k being
// cell first + k counted row by row. Null when the file does not load or holds fewer cells.
ImageRef load_image_cells(const std::string& path, int cell_width, int cell_height,
                          int first, int count, int flags);

// Puts the handle at the centre of a frame: (width * 0.5, height * 0.5).
void center_image_handle(const ImageRef& image);

// A rectangle of screen pixels, edges included; empty when right < left.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// Every screen pixel that a frame of `image` can cover when drawn with its handle at (x, y),
// turned (degrees, clockwise) and scaled about the handle: the box of the pixel rule behind
// draw_image and the overlap tests. Empty for a position, turn or scale that places nothing.
PixelBox frame_box(const Image& image, int x, int y, float rotation, float scale_x, float scale_y);

// Non-zero when the frames, each placed as draw_image would draw it at (x, y) with the
// given rotation (degrees, clockwise) and scale about its handle, share at least one
// screen pixel that both cover with an opaque pixel. The draw state is left as it was.
int images_overlap_transformed(const ImageRef& image1, int x1, int y1, int frame1,
                               float rotation1, float scale_x1, float scale_y1,
                               const ImageRef& image2, int x2, int y2, int frame2,
                               float rotation2, float scale_x2, float scale_y2);

// The same test with both images under the draw rotation and scale in force.
int images_overlap(const ImageRef& image1, int x1, int y1, int frame1,
                   const ImageRef& image2, int x2, int y2, int frame2);

}  // namespace platform
