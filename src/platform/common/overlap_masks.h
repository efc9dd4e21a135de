// The covered masks the overlap tests keep with each image, one per frame and turn.
// Included by image.cpp (which destroys them) and overlap.cpp (which builds them) only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The screen pixels a frame covers when drawn with its handle at (0, 0); at any whole-pixel
// position the set is the same, shifted. One bit per pixel, bit i of word w of a row being
// pixel 64 * w + i from `left`; every row ends with a spare zero word so a shifted read of
// the last bits never runs off the row.
struct CoverMask {
    int left = 0;
    int top = 0;
    int width = 0;   // 0 when nothing is covered
    int height = 0;
    int words = 0;   // words per row, the spare one included
    std::vector<std::uint64_t> bits;

    const std::uint64_t* row(int y) const { return bits.data() + static_cast<std::size_t>(y) * words; }
};

struct OverlapMasks {
    struct Entry {
        int frame;
        float rotation;  // normalised to [0, 360)
        float scale_x;
        float scale_y;
        // Shared, so a test holding one mask keeps it while the other lookup grows or
        // clears the list (both images may be the same image).
        std::shared_ptr<const CoverMask> mask;
    };
    std::vector<Entry> entries;
};

}  // namespace platform
