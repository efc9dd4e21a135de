// The pads behind pad_hit_count and pad_is_down: which pad plays in which slot, and the
// presses made of its readings.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/common/backend.h"
#include "platform/pads.h"

namespace platform {
namespace {

// A stick counts as pushed from half way out and lets go nearer the centre than that, so
// a thumb resting near the push point does not flicker into a stream of pushes.
constexpr float kStickPush = 0.5f;
constexpr float kStickLetGo = 0.3f;
// The trigger runs from -1 (let go) to 1; it drives from half way and stops below 30 %.
constexpr float kTriggerPull = 0.0f;
constexpr float kTriggerLetGo = -0.4f;

struct Slot {
    int device = -1;
    std::array<int, kPadButtonCount> hits{};
    std::array<bool, kPadButtonCount> down{};
    // Held state of the two axes the game reads, kept between readings for the hysteresis.
    bool stick_left = false;
    bool stick_right = false;
    bool trigger = false;
};

struct Pads {
    bool watching = false;
    std::array<Slot, kPadSlots> slots;
    std::vector<int> waiting;  // connected gamepads without a slot, oldest first
};

Pads& pads() {
    static Pads state;
    return state;
}

int index_of(PadButton button) { return static_cast<int>(button); }

bool valid(int slot, PadButton button) {
    const int b = index_of(button);
    return slot >= 0 && slot < kPadSlots && b >= 0 && b < kPadButtonCount;
}

Slot* slot_of(int device) {
    for (Slot& s : pads().slots) {
        if (s.device == device) return &s;
    }
    return nullptr;
}

// An axis value as a number the comparisons below can trust: NaN is rest.
float settled(float value, float rest) { return std::isnan(value) ? rest : value; }

// Whether a held push stays held, or a free one starts, at `value` (> 0 the push's way).
bool pushed(bool held, float value, float push, float let_go) {
    return held ? value >= let_go : value >= push;
}

void let_go(Slot& s) {
    s.down.fill(false);
    s.stick_left = s.stick_right = s.trigger = false;
}

// Gives free slots to waiting pads, oldest first.
void fill_slots() {
    Pads& p = pads();
    for (Slot& s : p.slots) {
        if (s.device >= 0 || p.waiting.empty()) continue;
        s.device = p.waiting.front();
        p.waiting.erase(p.waiting.begin());
        let_go(s);
    }
}

}  // namespace

namespace backend {

void watch_pads(bool on) {
    Pads& p = pads();
    p.watching = on;
    for (Slot& s : p.slots) {
        s.hits.fill(0);
        let_go(s);
    }
}

void note_pad_connected(int device) {
    Pads& p = pads();
    if (device < 0 || slot_of(device) != nullptr) return;
    if (std::find(p.waiting.begin(), p.waiting.end(), device) != p.waiting.end()) return;
    p.waiting.push_back(device);
    fill_slots();
}

void note_pad_disconnected(int device) {
    Pads& p = pads();
    std::erase(p.waiting, device);
    if (Slot* s = slot_of(device)) {
        // What the pad held is let go; presses it made wait for their reader.
        s->device = -1;
        let_go(*s);
    }
    fill_slots();
}

void note_pad_reading(int device, const PadReading& r) {
    Slot* s = slot_of(device);
    if (s == nullptr || device < 0) return;
    const float x = settled(r.axes[PadReading::left_x], 0.0f);
    s->stick_left = pushed(s->stick_left, -x, kStickPush, kStickLetGo);
    s->stick_right = pushed(s->stick_right, x, kStickPush, kStickLetGo);
    const float t = settled(r.axes[PadReading::right_trigger], -1.0f);
    s->trigger = pushed(s->trigger, t, kTriggerPull, kTriggerLetGo);

    std::array<bool, kPadButtonCount> now{};
    now[index_of(PadButton::a)] = r.buttons[PadReading::a];
    now[index_of(PadButton::b)] = r.buttons[PadReading::b];
    now[index_of(PadButton::x)] = r.buttons[PadReading::x];
    now[index_of(PadButton::y)] = r.buttons[PadReading::y];
    now[index_of(PadButton::back)] = r.buttons[PadReading::back];
    now[index_of(PadButton::start)] = r.buttons[PadReading::start];
    now[index_of(PadButton::left)] = r.buttons[PadReading::dpad_left] || s->stick_left;
    now[index_of(PadButton::right)] = r.buttons[PadReading::dpad_right] || s->stick_right;
    now[index_of(PadButton::right_trigger)] = s->trigger;
    for (int b = 0; b < kPadButtonCount; ++b) {
        if (now[b] && !s->down[b] && pads().watching) ++s->hits[b];
        s->down[b] = now[b];
    }
}

int pad_device_in_slot(int slot) {
    return slot >= 0 && slot < kPadSlots ? pads().slots[slot].device : -1;
}

void forget_pads() {
    Pads& p = pads();
    p.waiting.clear();
    for (Slot& s : p.slots) {
        s.device = -1;
        let_go(s);
    }
}

}  // namespace backend

int pad_hit_count(int slot, PadButton button) {
    backend::take_events_for_query();
    if (!valid(slot, button)) return 0;
    int& hits = pads().slots[slot].hits[index_of(button)];
    const int n = hits;
    hits = 0;
    return n;
}

int pad_is_down(int slot, PadButton button) {
    backend::take_events_for_query();
    if (!valid(slot, button)) return 0;
    const Slot& s = pads().slots[slot];
    return pads().watching && s.down[index_of(button)] ? 1 : 0;
}

bool pad_connected(int slot) {
    backend::take_events_for_query();
    return backend::pad_device_in_slot(slot) >= 0;
}

void flush_pads() {
    for (Slot& s : pads().slots) s.hits.fill(0);
}

}  // namespace platform
