// libFuzzer target: any bytes as a map file, read by the arena through a file stream and
// read_text_line. Every byte but LF, CR and NUL must become one block, in order, 32 to a row.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "arena/arena.h"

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

    TArena arena;
    if (!arena.Load("/proc/self/fd/" + std::to_string(fd))) std::abort();

    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (c == '\n' || c == '\r' || c == '\0') continue;
        if (k >= arena.blocks.size()) std::abort();
        const TBlock& block = arena.blocks[k];
        const int expected_frame = (c >= '0' && c <= '9') ? c - '0' - 1 : -1;
        if (block.x != static_cast<int>(k % 32) * 25 || block.y != static_cast<int>(k / 32) * 25 ||
            block.frame != expected_frame) {
            std::abort();
        }
        ++k;
    }
    if (k != arena.blocks.size()) std::abort();
    return 0;
}
