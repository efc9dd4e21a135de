// libFuzzer target: any bytes through the PNG decoder, and what decodes through the pixel
// rule and the overlap test. Bad bytes must give null, never a crash, leak or undefined
// behaviour; a decoded image must be whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/common/pixel_rule.h"
#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ImageRef image = platform::decode_png(data, size);
    if (!image) return 0;
    if (image->width <= 0 || image->height <= 0 || image->frame_count() != 1 ||
        image->frames[0].size() != static_cast<std::size_t>(image->width) * image->height * 4) {
        std::abort();
    }
    // Small pictures go on through the overlap machinery, turned and centred, against
    // themselves: odd sizes and alphas exercise the masks' edges.
    if (static_cast<std::size_t>(image->width) * image->height <= 64 * 64) {
        platform::center_image_handle(image);
        const float turn = static_cast<float>(data[size - 1] % 8) * 45.0f;
        const int shift = data[size / 2] % 16 - 8;
        const platform::Coverage cover = platform::cover_frame(*image, 0, {0.0f, 0.0f, turn});
        bool any = false;
        for (std::size_t i = 3; i < cover.rgba.size() && !any; i += 4) any = cover.rgba[i] != 0;
        // Anything covered overlaps itself in the same place.
        const int self = platform::images_overlap_transformed(image, 0, 0, 0, turn, 1, 1, image, 0, 0, 0,
                                                              turn, 1, 1);
        if ((self != 0) != any) std::abort();
        platform::images_overlap_transformed(image, 0, 0, 0, turn, 1, 1, image, shift, -shift, 0, 0, 1, 1);
    }
    return 0;
}
