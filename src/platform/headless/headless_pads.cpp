// Headless pads: gamepads the test plugs in, presses and pulls out. Like the real backend,
// the game sees a pad's state as it is when a query takes in pending events, so a press
// and release that both fall between two queries are never seen, on either backend.
#include <map>

#include "platform/common/backend.h"
#include "platform/headless/headless_internal.h"
#include "platform/headless_control.h"

namespace platform {
namespace {

// Every pad plugged in, by the test's number for it.
std::map<int, PadReading>& plugged() {
    static std::map<int, PadReading> pads;
    return pads;
}

}  // namespace

namespace backend {
// The test presses keys directly; pads are read as the real backend reads them.
void take_pending_events() {
    for (int slot = 0; slot < kPadSlots; ++slot) {
        const int device = pad_device_in_slot(slot);
        const auto it = plugged().find(device);
        if (it != plugged().end()) note_pad_reading(device, it->second);
    }
}
}  // namespace backend

namespace headless {

namespace detail {
void reset_pads() {
    plugged().clear();
    backend::forget_pads();
}
}  // namespace detail

void plug_pad(int pad) {
    if (pad < 0 || plugged().count(pad) != 0) return;
    plugged()[pad] = PadReading{};
    backend::note_pad_connected(pad);
}

void pull_pad(int pad) {
    if (plugged().erase(pad) == 0) return;
    backend::note_pad_disconnected(pad);
}

void set_pad(int pad, const PadReading& reading) {
    const auto it = plugged().find(pad);
    if (it != plugged().end()) it->second = reading;
}

void set_pad_button(int pad, PadReading::Button button, bool down) {
    const auto it = plugged().find(pad);
    if (it != plugged().end()) it->second.buttons[button] = down;
}

void set_pad_axis(int pad, PadReading::Axis axis, float value) {
    const auto it = plugged().find(pad);
    if (it != plugged().end()) it->second.axes[axis] = value;
}

}  // namespace headless
}  // namespace platform
