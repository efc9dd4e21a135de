// libFuzzer target: any bytes as a map file, read by the streams the arena reads through
// and then by the arena itself, and the same bytes laid directly. Every byte but LF, CR and
// NUL must become one cell, in order, at its place in the grid, the same both ways, and
// the reading must end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "arena/arena.h"
#include "platform/files.h"

namespace {

// The map lives in memory, reached through /proc as an ordinary path: no disk is touched.
int map_fd() {
    static const int fd = ::memfd_create("fuzz-map", MFD_CLOEXEC);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = map_fd();
    if (fd < 0) std::abort();
    if (::ftruncate(fd, 0) != 0) std::abort();
    if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    platform::StreamRef stream =
        platform::open_file_stream("/proc/self/fd/" + std::to_string(fd), true, true);
    if (!stream) std::abort();
    std::string cells;
    std::size_t lines = 0;
    while (!platform::stream_at_end(stream)) {
        cells += platform::read_text_line(stream);
        // Each line consumes at least one byte, so a reader that loops longer is stuck.
        if (++lines > size) std::abort();
    }

    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (c == '\n' || c == '\r' || c == '\0') continue;
        if (k >= cells.size() || static_cast<std::uint8_t>(cells[k]) != c) std::abort();
        ++k;
    }
    if (k != cells.size()) std::abort();

    // Read from the file, and laid directly from the same bytes as a replay's map or the
    // host's map in a network match is: the same blocks either way.
    TArena arena;
    if (!arena.Load("/proc/self/fd/" + std::to_string(fd))) std::abort();
    TArena laid;
    laid.Lay(std::string(reinterpret_cast<const char*>(data), size));
    if (arena.blocks.size() != cells.size() || laid.blocks.size() != cells.size()) std::abort();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TBlock& b = arena.blocks[i];
        const TBlock& l = laid.blocks[i];
        const std::size_t column = i % 32;
        const std::size_t row = i / 32;
        if (b.x != static_cast<int>(column * 25) || b.y != static_cast<long long>(row) * 25 ||
            b.frame != TArena::FrameFor(static_cast<unsigned char>(cells[i])) || l.x != b.x || l.y != b.y ||
            l.frame != b.frame) {
            std::abort();
        }
    }
    // The first solid block is the first block of frame 0, both ways.
    std::size_t first = 0;
    while (first < cells.size() && arena.blocks[first].frame != 0) ++first;
    for (const TArena* a : {&arena, &laid}) {
        if (a->FirstSolidBlock() != (first < cells.size() ? &a->blocks[first] : nullptr)) std::abort();
    }
    return 0;
}
