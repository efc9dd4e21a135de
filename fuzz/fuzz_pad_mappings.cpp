// libFuzzer target: any bytes as a player's gamecontrollerdb.txt, through the check that
// stands before GLFW's parser. Every line it keeps must be a line of the input, start with
// a 32-digit GUID and a comma, fit GLFW's 1024-byte line buffer and hold no control byte.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/common/pad_mappings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::PadMappings kept = platform::filter_pad_mappings(text);
    std::string_view lines = kept.lines;
    int count = 0;
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        if (end == std::string_view::npos) std::abort();  // every kept line ends with LF
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 1);
        ++count;
        if (line.size() > 1023 || line.size() < 33 || line[32] != ',') std::abort();
        for (std::size_t i = 0; i < 32; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(line[i]))) std::abort();
        }
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') std::abort();
        }
        if (text.find(line) == std::string_view::npos) std::abort();
    }
    if (count != kept.kept) std::abort();
    return 0;
}
