// The pixel-exact overlap tests. Each frame's covered set, for a turn and scale, is worked
// out once by the pixel rule and kept as bit rows with its image; at a whole-pixel position
// the set is the same mask shifted, so a test only intersects two masks over the rows and
// columns where their boxes meet.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/common/overlap_masks.h"
#include "platform/common/pixel_rule.h"
#include "platform/display.h"
#include "platform/image.h"

namespace platform {
namespace {

// A caller that keeps asking for new turns (a smoothly spinning image) would otherwise grow
// the cache without end; the game needs at most eight turns per image.
constexpr std::size_t kMaxCachedMasks = 64;

float normalised_turn(float degrees) {
    if (degrees >= 0.0f && degrees < 360.0f) return degrees;
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

CoverMask build_mask(const Image& image, int frame, float rotation, float scale_x,
                     float scale_y) {
    const Coverage cover = cover_frame(image, frame, Placement{0.0f, 0.0f, rotation, scale_x, scale_y});
    // Trim to the pixels actually covered: empty margins only slow the tests down.
    int min_x = cover.width, max_x = -1, min_y = cover.height, max_y = -1;
    for (int y = 0; y < cover.height; ++y) {
        for (int x = 0; x < cover.width; ++x) {
            if (cover.rgba[(static_cast<std::size_t>(y) * cover.width + x) * 4 + 3] == 0) continue;
            if (x < min_x) min_x = x;
            if (x > max_x) max_x = x;
            if (y < min_y) min_y = y;
            if (y > max_y) max_y = y;
        }
    }
    CoverMask mask;
    if (max_x < 0) return mask;
    mask.left = cover.left + min_x;
    mask.top = cover.top + min_y;
    mask.width = max_x - min_x + 1;
    mask.height = max_y - min_y + 1;
    mask.words = (mask.width + 63) / 64 + 1;
    mask.bits.assign(static_cast<std::size_t>(mask.words) * mask.height, 0);
    for (int y = 0; y < mask.height; ++y) {
        std::uint64_t* row = mask.bits.data() + static_cast<std::size_t>(y) * mask.words;
        for (int x = 0; x < mask.width; ++x) {
            if (cover.covers(cover.left + min_x + x, cover.top + min_y + y)) {
                row[x >> 6] |= std::uint64_t{1} << (x & 63);
            }
        }
    }
    return mask;
}

std::shared_ptr<const CoverMask> mask_for(const Image& image, int frame, float rotation, float scale_x,
                          float scale_y) {
    if (!image.masks) image.masks = std::make_unique<OverlapMasks>();
    auto& entries = image.masks->entries;
    for (const OverlapMasks::Entry& entry : entries) {
        if (entry.frame == frame && entry.rotation == rotation && entry.scale_x == scale_x &&
            entry.scale_y == scale_y) {
            return entry.mask;
        }
    }
    if (entries.size() >= kMaxCachedMasks) entries.clear();
    entries.push_back({frame, rotation, scale_x, scale_y,
                       std::make_shared<const CoverMask>(
                           build_mask(image, frame, rotation, scale_x, scale_y))});
    return entries.back().mask;
}

// 64 bits of a mask row from bit `offset` on; the spare word at the row's end keeps the
// second read inside the row.
std::uint64_t bits_at(const std::uint64_t* row, int offset) {
    const int word = offset >> 6;
    const int shift = offset & 63;
    std::uint64_t v = row[word] >> shift;
    if (shift != 0) v |= row[word + 1] << (64 - shift);
    return v;
}

bool usable(const ImageRef& image, int frame, float rotation, float scale_x, float scale_y) {
    return image && frame >= 0 && frame < image->frame_count() && std::isfinite(rotation) &&
           std::isfinite(scale_x) && std::isfinite(scale_y);
}

}  // namespace

int images_overlap_transformed(const ImageRef& image1, int x1, int y1, int frame1,
                               float rotation1, float scale_x1, float scale_y1,
                               const ImageRef& image2, int x2, int y2, int frame2,
                               float rotation2, float scale_x2, float scale_y2) {
    if (!image1 || !image2) return 0;
    // Boxes that cannot meet answer at once, before any mask is looked at.
    const PixelBox a = frame_box(*image1, x1, y1, rotation1, scale_x1, scale_y1);
    const PixelBox b = frame_box(*image2, x2, y2, rotation2, scale_x2, scale_y2);
    if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top) return 0;
    if (!usable(image1, frame1, rotation1, scale_x1, scale_y1) ||
        !usable(image2, frame2, rotation2, scale_x2, scale_y2)) {
        return 0;
    }
    rotation1 = normalised_turn(rotation1);
    rotation2 = normalised_turn(rotation2);

    const std::shared_ptr<const CoverMask> mask1 =
        mask_for(*image1, frame1, rotation1, scale_x1, scale_y1);
    const std::shared_ptr<const CoverMask> mask2 =
        mask_for(*image2, frame2, rotation2, scale_x2, scale_y2);
    const CoverMask& m1 = *mask1;
    const CoverMask& m2 = *mask2;
    if (m1.width == 0 || m2.width == 0) return 0;
    const int left1 = x1 + m1.left, top1 = y1 + m1.top;
    const int left2 = x2 + m2.left, top2 = y2 + m2.top;
    const int left = std::max(left1, left2);
    const int right = std::min(left1 + m1.width, left2 + m2.width);
    const int top = std::max(top1, top2);
    const int bottom = std::min(top1 + m1.height, top2 + m2.height);
    if (left >= right || top >= bottom) return 0;

    const int span = right - left;
    for (int y = top; y < bottom; ++y) {
        const std::uint64_t* row1 = m1.row(y - top1);
        const std::uint64_t* row2 = m2.row(y - top2);
        for (int done = 0; done < span; done += 64) {
            std::uint64_t both = bits_at(row1, left - left1 + done) & bits_at(row2, left - left2 + done);
            if (span - done < 64) both &= (std::uint64_t{1} << (span - done)) - 1;
            if (both != 0) return 1;
        }
    }
    return 0;
}

int images_overlap(const ImageRef& image1, int x1, int y1, int frame1, const ImageRef& image2,
                   int x2, int y2, int frame2) {
    const DrawState& state = draw_state();
    return images_overlap_transformed(image1, x1, y1, frame1, state.rotation, state.scale_x,
                                      state.scale_y, image2, x2, y2, frame2, state.rotation,
                                      state.scale_x, state.scale_y);
}

}  // namespace platform
