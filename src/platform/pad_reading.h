// A gamepad as a backend reads it: buttons and axes in the usual gamepad layout.
// Included by backends and by the headless control header; the game reads pads.h instead.
#pragma once

namespace platform {

// One reading of a pad, in the layout GLFW's gamepad API and SDL's mappings use (the order
// of the enumerators is that layout's order, which the real backend relies on).
struct PadReading {
    enum Button {
        a, b, x, y, left_bumper, right_bumper, back, start, guide, left_thumb, right_thumb,
        dpad_up, dpad_right, dpad_down, dpad_left,
        button_count
    };
    enum Axis {
        left_x, left_y, right_x, right_y, left_trigger, right_trigger,
        axis_count
    };
    bool buttons[button_count] = {};
    // Sticks -1 (left, up) to 1 (right, down), triggers -1 (let go) to 1 (pulled fully);
    // anything outside, and NaN, is taken as the nearest end or as rest.
    float axes[axis_count] = {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f};
};

}  // namespace platform
