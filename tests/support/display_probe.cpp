// Each question opens its own short connection, so it never disturbs the harness's.
#include "display_probe.h"

#include <X11/Xlib.h>

namespace xtest {

// Each question is asked on a connection of its own, closed before returning. pointer_position
// reads root-window coordinates from XQueryPointer. The grab checks try to grab the keyboard or
// pointer on the root window themselves and release any grab that succeeded. Only an
// AlreadyGrabbed answer counts as held elsewhere, so any other refusal, or a server that cannot be
// reached, reads as false.
std::optional<PointerPosition> pointer_position(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.c_str());
    if (d == nullptr) return std::nullopt;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    const bool ok = XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y,
                                  &win_x, &win_y, &mask) != False;
    XCloseDisplay(d);
    // XQueryPointer returns False when the pointer is on another screen, which is treated like a
    // server that cannot be asked.
    if (!ok) return std::nullopt;
    return PointerPosition{root_x, root_y};
}

bool keyboard_grabbed_elsewhere(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.c_str());
    if (d == nullptr) return false;
    const int result =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    XCloseDisplay(d);
    return result == AlreadyGrabbed;
}

bool pointer_grabbed_elsewhere(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.c_str());
    if (d == nullptr) return false;
    const int result = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XCloseDisplay(d);
    return result == AlreadyGrabbed;
}

}  // namespace xtest
