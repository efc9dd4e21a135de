// Reading a whole file or embedded file into memory, for the decoders. Platform code only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The bytes at `path` (see open_file_stream). Empty when it cannot be opened or holds more
// than `max_bytes`; a file larger than anything the game could mean is refused unread.
std::vector<std::uint8_t> read_whole_file(const std::string& path, std::size_t max_bytes);

}  // namespace platform
