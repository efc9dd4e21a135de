// The one global draw state: colour, rotation and scale in force.
#include "platform/display.h"

namespace platform {
namespace {

DrawState& state() {
    static DrawState s;
    return s;
}

int clamp_channel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

const DrawState& draw_state() { return state(); }

void reset_draw_state() { state() = DrawState{}; }

void set_draw_color(int r, int g, int b) {
    state().r = clamp_channel(r);
    state().g = clamp_channel(g);
    state().b = clamp_channel(b);
}

void set_draw_rotation(float degrees) { state().rotation = degrees; }

void set_draw_scale(float scale_x, float scale_y) {
    state().scale_x = scale_x;
    state().scale_y = scale_y;
}

}  // namespace platform
