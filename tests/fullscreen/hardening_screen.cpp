// The screen's size for the mode-guard tests, kept apart from GoogleTest: Xlib's macros
// (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>

#include <string>
#include <utility>

namespace hardening {

// The size a connection opened now is told; (0, 0) when the server cannot be reached.
std::pair<int, int> screen_size(const std::string& display) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return {0, 0};
    const std::pair<int, int> size{DisplayWidth(x, DefaultScreen(x)),
                                   DisplayHeight(x, DefaultScreen(x))};
    XCloseDisplay(x);
    return size;
}

}  // namespace hardening
