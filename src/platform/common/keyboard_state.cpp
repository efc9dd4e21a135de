// The hit counts and held keys behind key_hit_count and key_is_down.
#include <array>

#include "platform/common/backend.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

namespace platform {
namespace {

constexpr int kKeyCount = 256;

struct KeyboardState {
    bool watching = false;
    std::array<int, kKeyCount> hits{};
    std::array<bool, kKeyCount> down{};
};

KeyboardState& keys() {
    static KeyboardState state;
    return state;
}

bool valid(int code) { return code >= 0 && code < kKeyCount; }

// Set while an input frame reads what it took in once.
bool g_in_input_frame = false;

}  // namespace

namespace backend {

void start_watching_keyboard() {
    keys() = KeyboardState{};
    keys().watching = true;
    watch_pads(true);
}

void stop_watching_keyboard() {
    keys() = KeyboardState{};
    watch_pads(false);
}

void note_key_down(int code) {
    KeyboardState& k = keys();
    if (!k.watching || !valid(code)) return;
    // An auto-repeat arrives as another down while the key is held: it counts as a press too.
    ++k.hits[code];
    k.down[code] = true;
}

void note_key_up(int code) {
    if (!valid(code)) return;
    keys().down[code] = false;
}

void release_all_keys() { keys().down.fill(false); }

void take_events_for_query() {
    if (!g_in_input_frame) take_pending_events();
}

}  // namespace backend

void begin_input_frame() {
    backend::take_pending_events();
    g_in_input_frame = true;
}

void end_input_frame() { g_in_input_frame = false; }

int key_hit_count(int code) {
    backend::take_events_for_query();
    if (!valid(code)) return 0;
    int& hits = keys().hits[code];
    const int n = hits;
    hits = 0;
    return n;
}

int key_is_down(int code) {
    backend::take_events_for_query();
    return valid(code) && keys().down[code] ? 1 : 0;
}

void flush_keyboard() {
    KeyboardState& k = keys();
    k.hits.fill(0);
    k.down.fill(false);
    flush_pads();
}

}  // namespace platform
