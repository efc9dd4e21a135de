// PNG bytes to one 8-bit RGBA frame through libpng, with no gamma correction. Bad bytes of
// any kind give null; libpng's errors come back through setjmp and nothing leaks.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/image.h"

namespace platform {
namespace {

// No image of the game is anywhere near this; a header asking for more is hostile or broken.
constexpr png_uint_32 kMaxSide = 8192;

// Deflate cannot expand data more than 1032 times (a 258-byte match in two bits), so an image
// whose rows need more than that from the whole file cannot decode. Refusing it before the
// pixel buffer is allocated stops a tiny file from asking for gigabytes.
constexpr std::size_t kMaxDeflateRatio = 1032;

// libpng's own blocks (its state, zlib's window, a row or two, ancillary chunks) stay far
// below this; a request above it comes from a length field in the file, not from need.
constexpr png_alloc_size_t kMaxLibpngBlock = 4u << 20;

png_voidp limited_malloc(png_structp, png_alloc_size_t n) {
    return n <= kMaxLibpngBlock ? std::malloc(n) : nullptr;
}

void plain_free(png_structp, png_voidp block) { std::free(block); }

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (n > source->size - source->pos) png_error(png, "the data ends early");
    std::memcpy(out, source->data + source->pos, n);
    source->pos += n;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void on_warning(png_structp, png_const_charp) {}

// Reads the header and sets up the transforms to 8-bit RGBA. False on any libpng error.
// Holds no object with a destructor, so the longjmp skips nothing that needs cleaning.
// `stored_bytes` receives what the rows take in the file before compression.
bool read_header(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height,
                 std::size_t& stored_bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Each row carries a filter byte besides its packed pixels.
    const std::size_t row_bits =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) * png_get_channels(png, info);
    stored_bytes = ((row_bits + 7) / 8 + 1) * height;
    // Palette, grey below 8 bits and tRNS all become 8-bit channels with alpha; no gamma is
    // set, so libpng changes no value on the way.
    png_set_expand(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(width) * 4;
}

// Decodes every row and reads on to the end chunk, so a file cut short anywhere fails.
// `rows` is made before the setjmp and not touched between it and a longjmp.
bool read_pixels(png_structp png, png_infop info, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

}  // namespace

ImageRef decode_png(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;

    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning,
                                               nullptr, limited_malloc, plain_free);
    if (png == nullptr) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    Source source{data, size, 0};
    png_set_read_fn(png, &source, read_from_memory);
    // No chunk can hold more than the whole file: a larger length field is a lie, and
    // libpng would otherwise allocate it before finding the data missing.
    png_set_chunk_malloc_max(png, size);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t stored_bytes = 0;
    if (!read_header(png, info, width, height, stored_bytes) || width == 0 || height == 0 ||
        stored_bytes / kMaxDeflateRatio > size) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }

    auto image = std::make_shared<Image>();
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->frames.emplace_back(static_cast<std::size_t>(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = image->frames[0].data() + static_cast<std::size_t>(y) * width * 4;
    }
    const bool ok = read_pixels(png, info, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return nullptr;
    return image;
}

}  // namespace platform
