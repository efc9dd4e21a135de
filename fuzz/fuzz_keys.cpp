// libFuzzer target: any bytes as a players' keys.conf. The reader must end, and give
// either the file's whole set (eight keys, all different, none of the screens' keys, every
// one a key with a name) or the defaults with one message naming a line of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "flow/keys_file.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KeysInForce k = read_keys_text(text, "keys.conf");
    if (!k.error.empty()) {
        if (!(k.keys == KeySet::Defaults()) || !k.file.empty()) std::abort();
        if (k.error.rfind("keys.conf: line ", 0) != 0) std::abort();
        return 0;
    }
    if (k.file != "keys.conf") std::abort();
    std::set<int> codes;
    for (const TankKeys& t : {k.keys.green, k.keys.red}) {
        for (const int code : {t.left, t.right, t.forward, t.fire}) {
            if (platform::key_position_name(code).empty()) std::abort();
            if (code == platform::key::escape || code == platform::key::letter('P') ||
                code == platform::key::letter('M') ||
                (code >= platform::key::digit(0) && code <= platform::key::digit(9))) {
                std::abort();
            }
            codes.insert(code);
        }
    }
    if (codes.size() != 8) std::abort();
    return 0;
}
