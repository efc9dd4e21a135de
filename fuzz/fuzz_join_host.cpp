// libFuzzer target: any bytes as the host a player typed in the join box or the file that
// keeps the host joined last. The reader must end, leave the options as they were when it
// refuses, and otherwise give a host without control characters on a port 1..65535.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "flow/net_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    NetOptions options;
    options.host = true;
    options.ask_address = true;
    options.port = 1234;
    if (!read_join_address(text, options)) {
        if (!options.host || !options.ask_address || options.port != 1234 || !options.address.empty()) std::abort();
        return 0;
    }
    if (options.host || options.ask_address || options.address.empty()) std::abort();
    if (options.port < 1 || options.port > 65535) std::abort();
    for (const char c : options.address) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    }
    return 0;
}
