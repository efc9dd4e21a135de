// Loading images from paths, cutting them into cells, and their handles.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/common/overlap_masks.h"
#include "platform/common/whole_file.h"
#include "platform/files.h"
#include "platform/image.h"

namespace platform {
namespace {

// Larger than any image the game could mean; a bigger file is refused before it is read.
constexpr std::size_t kMaxImageFileBytes = 64u << 20;

ImageRef load_decoded(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_whole_file(path, kMaxImageFileBytes);
    return decode_png(bytes.data(), bytes.size());
}

}  // namespace

// Out of line, where OverlapMasks is complete.
Image::Image() = default;
Image::~Image() = default;

ImageRef load_image(const std::string& path, int flags) {
    // The only flags the game uses are the defaults (-1); the sampling they stand for is the
    // display's business, so nothing here depends on them.
    (void)flags;
    return load_decoded(path);
}

ImageRef load_image_cells(const std::string& path, int cell_width, int cell_height, int first,
                          int count, int flags) {
    (void)flags;
    if (cell_width <= 0 || cell_height <= 0 || first < 0 || count <= 0) return nullptr;
    ImageRef sheet = load_decoded(path);
    if (!sheet) return nullptr;
    const int columns = sheet->width / cell_width;
    const int rows = sheet->height / cell_height;
    // In 64 bits: first + count must not wrap before it is compared.
    if (static_cast<std::int64_t>(first) + count > static_cast<std::int64_t>(columns) * rows) {
        return nullptr;
    }

    auto cells = std::make_shared<Image>();
    cells->width = cell_width;
    cells->height = cell_height;
    cells->frames.reserve(static_cast<std::size_t>(count));
    const std::uint8_t* pixels = sheet->frames[0].data();
    const std::size_t sheet_stride = static_cast<std::size_t>(sheet->width) * 4;
    const std::size_t cell_stride = static_cast<std::size_t>(cell_width) * 4;
    for (int k = 0; k < count; ++k) {
        const int cell = first + k;
        const std::size_t left = static_cast<std::size_t>(cell % columns) * cell_width;
        const std::size_t top = static_cast<std::size_t>(cell / columns) * cell_height;
        std::vector<std::uint8_t> frame(cell_stride * static_cast<std::size_t>(cell_height));
        for (int y = 0; y < cell_height; ++y) {
            const std::uint8_t* from = pixels + (top + static_cast<std::size_t>(y)) * sheet_stride + left * 4;
            std::copy(from, from + cell_stride, frame.begin() + static_cast<std::ptrdiff_t>(cell_stride * y));
        }
        cells->frames.push_back(std::move(frame));
    }
    return cells;
}

void center_image_handle(const ImageRef& image) {
    if (!image) return;
    image->handle_x = static_cast<float>(image->width) * 0.5f;
    image->handle_y = static_cast<float>(image->height) * 0.5f;
}

}  // namespace platform
