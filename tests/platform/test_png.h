// Small helpers for the platform tests: PNG files encoded in the test, chunk surgery, and
// a scratch directory.
#pragma once

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "support/scratch_dir.h"

namespace testpng {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    int colour_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;  // for PNG_COLOR_TYPE_PALETTE
    std::vector<png_byte> palette_alpha;  // tRNS for a palette
    double gamma = 0.0;  // a gAMA chunk when non-zero
};

inline void append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
inline void flush(png_structp) {}

// Encodes rows already packed for the colour type and depth (`stride` bytes each).
inline Bytes encode(int width, int height, const Bytes& packed, std::size_t stride,
                    const Options& options = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 options.bit_depth, options.colour_type,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!options.palette.empty()) {
        png_set_PLTE(png, info, options.palette.data(), static_cast<int>(options.palette.size()));
    }
    if (!options.palette_alpha.empty()) {
        png_set_tRNS(png, info, options.palette_alpha.data(),
                     static_cast<int>(options.palette_alpha.size()), nullptr);
    }
    if (options.gamma != 0.0) png_set_gAMA(png, info, options.gamma);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(packed.data()) + stride * static_cast<std::size_t>(y);
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA file of the given pixels (width * height * 4 bytes).
inline Bytes encode_rgba(int width, int height, const Bytes& rgba, const Options& options = {}) {
    return encode(width, height, rgba, static_cast<std::size_t>(width) * 4, options);
}

inline std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline void write_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Offset of the first chunk of `type` (its length field), or 0 when there is none.
inline std::size_t find_chunk(const Bytes& file, const char* type) {
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = read_be32(&file[at]);
        if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
        at += 12 + length;
    }
    return 0;
}

// Recomputes the CRC of the chunk at `at`, after its data was changed on purpose.
inline void fix_crc(Bytes& file, std::size_t at) {
    const std::uint32_t length = read_be32(&file[at]);
    const uLong crc = crc32(0L, &file[at + 4], static_cast<uInt>(4 + length));
    write_be32(&file[at + 8 + length], static_cast<std::uint32_t>(crc));
}

// The alpha of pixel (x, y) of frame `frame`.
inline int alpha_at(const platform::Image& image, int x, int y, int frame = 0) {
    return image.frames[static_cast<std::size_t>(frame)]
                       [(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
}

// A fresh directory for one test's files, removed with the object.
using ScratchDir = ::ScratchDir;

}  // namespace testpng
