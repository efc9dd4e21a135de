// Gamepads through GLFW's gamepad API: GLFW's shipped mappings plus the player's own file,
// connections heard through GLFW's joystick callback, each slot's pad read once per poll.
#include <GLFW/glfw3.h>

#include <cstdint>
#include <cstdio>

#include "platform/common/backend.h"
#include "platform/common/pad_mappings.h"
#include "platform/files.h"
#include "platform/x11/x11_internal.h"

namespace platform {
namespace x11 {
namespace {

bool g_watching = false;
std::int64_t g_last_read_ns = 0;

// Every key and pad query takes in pending events, some twenty-five times in a frame, all
// within well under a millisecond. Reading the pads each time cost about 10 us a query
// (two reads of each device and GLFW's mapping), 250 us a frame with two pads (measured
// under Xvfb on a loaded two-core machine, debug build); once a millisecond reads them
// once a frame, and a push shorter than that is shorter than any thumb makes.
constexpr std::int64_t kReadIntervalNs = 1'000'000;

// GLFW's layout and ours must be one: the reading is copied index by index.
static_assert(GLFW_GAMEPAD_BUTTON_A == PadReading::a && GLFW_GAMEPAD_BUTTON_B == PadReading::b &&
              GLFW_GAMEPAD_BUTTON_X == PadReading::x && GLFW_GAMEPAD_BUTTON_Y == PadReading::y &&
              GLFW_GAMEPAD_BUTTON_BACK == PadReading::back &&
              GLFW_GAMEPAD_BUTTON_START == PadReading::start &&
              GLFW_GAMEPAD_BUTTON_DPAD_RIGHT == PadReading::dpad_right &&
              GLFW_GAMEPAD_BUTTON_DPAD_LEFT == PadReading::dpad_left &&
              GLFW_GAMEPAD_BUTTON_LAST + 1 == PadReading::button_count);
static_assert(GLFW_GAMEPAD_AXIS_LEFT_X == PadReading::left_x &&
              GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER == PadReading::right_trigger &&
              GLFW_GAMEPAD_AXIS_LAST + 1 == PadReading::axis_count);

// A joystick that GLFW has a mapping for is a gamepad; any other (a flight stick, a wheel,
// a pad nobody mapped) is left alone.
void on_joystick(int jid, int event) {
    if (event == GLFW_CONNECTED) {
        if (glfwJoystickIsGamepad(jid) == GLFW_TRUE) backend::note_pad_connected(jid);
    } else if (event == GLFW_DISCONNECTED) {
        backend::note_pad_disconnected(jid);
    }
}

// The player's own mappings, checked line by line first (see filter_pad_mappings). A file
// that cannot be used is named on stderr with the reason; the shipped mappings still hold.
void load_player_mappings() {
    const std::string path = config_file_path("gamecontrollerdb.txt");
    if (path.empty()) return;
    std::string text, why;
    const SmallFile found = read_small_file(path, kMaxPadMappingBytes, text, why);
    if (found == SmallFile::missing) return;
    if (found == SmallFile::failed) {
        std::fprintf(stderr, "brakmoor: cannot use the gamepad mappings in %s: %s\n", path.c_str(),
                     why.c_str());
        return;
    }
    const PadMappings kept = filter_pad_mappings(text);
    if (kept.refused > 0) {
        std::fprintf(stderr,
                     "brakmoor: %s: %d line%s skipped, not being gamepad mappings (line %d: %s)\n",
                     path.c_str(), kept.refused, kept.refused == 1 ? "" : "s", kept.first_refused,
                     kept.why.c_str());
    }
    if (kept.kept > 0 && glfwUpdateGamepadMappings(kept.lines.c_str()) != GLFW_TRUE) {
        std::fprintf(stderr, "brakmoor: %s: GLFW did not take every mapping in it\n", path.c_str());
    }
}

}  // namespace

void start_pads() {
    if (g_watching) return;
    load_player_mappings();
    // Setting the callback makes GLFW look for joysticks; those it finds now are not
    // announced to the callback, so they are taken in joystick order here.
    glfwSetJoystickCallback(on_joystick);
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        if (glfwJoystickIsGamepad(jid) == GLFW_TRUE) backend::note_pad_connected(jid);
    }
    g_watching = true;
}

void stop_pads() {
    if (!g_watching) return;
    glfwSetJoystickCallback(nullptr);
    backend::forget_pads();
    g_watching = false;
}

void poll_pads() {
    if (!g_watching) return;
    const std::int64_t now = elapsed_ns();
    if (now - g_last_read_ns < kReadIntervalNs) return;
    g_last_read_ns = now;
    for (int slot = 0; slot < kPadSlots; ++slot) {
        const int jid = backend::pad_device_in_slot(slot);
        if (jid < 0) continue;
        GLFWgamepadstate state;
        // Reading the device can find it gone; GLFW then calls on_joystick, which frees
        // the slot, and returns false.
        if (glfwGetGamepadState(jid, &state) != GLFW_TRUE) {
            backend::note_pad_disconnected(jid);
            continue;
        }
        PadReading reading;
        for (int b = 0; b < PadReading::button_count; ++b) reading.buttons[b] = state.buttons[b] == GLFW_PRESS;
        for (int a = 0; a < PadReading::axis_count; ++a) reading.axes[a] = state.axes[a];
        backend::note_pad_reading(jid, reading);
    }
}

}  // namespace x11
}  // namespace platform
