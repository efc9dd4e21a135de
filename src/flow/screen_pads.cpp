// The screens from a pad as well as the keyboard.
#include "flow/screen_pads.h"

#include "platform/display.h"
#include "platform/keyboard.h"

namespace {
// Below "Choose map (1-3)", with a few rows of black between the two lines.
constexpr float kHintY = 20.0f;
}  // namespace

bool screen_pressed(int code, platform::PadButton button) {
    bool pressed = platform::key_hit_count(code) != 0;
    for (int slot = 0; slot < platform::kPadSlots; ++slot) {
        if (platform::pad_hit_count(slot, button) != 0) pressed = true;
    }
    return pressed;
}

int arena_pressed() {
    int arena_number = 0;
    if (screen_pressed(platform::key::digit(1), platform::PadButton::x)) arena_number = 1;
    if (screen_pressed(platform::key::digit(2), platform::PadButton::y)) arena_number = 2;
    if (screen_pressed(platform::key::digit(3), platform::PadButton::b)) arena_number = 3;
    return arena_number;
}

void draw_pad_arena_hint() {
    for (int slot = 0; slot < platform::kPadSlots; ++slot) {
        if (platform::pad_connected(slot)) {
            platform::draw_text(kPadArenaHint, 0.0f, kHintY);
            return;
        }
    }
}
