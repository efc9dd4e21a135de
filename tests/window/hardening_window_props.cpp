// X properties of a window for the identity tests, kept apart from GoogleTest: Xlib's
// macros (None, Bool, Status) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hardening {

// WM_CLASS of `window`: (instance, class); empty strings when it has none.
std::pair<std::string, std::string> window_class(const std::string& display, unsigned long window) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return {};
    std::pair<std::string, std::string> names;
    XClassHint hint{};
    if (XGetClassHint(x, window, &hint) != 0) {
        names = {hint.res_name != nullptr ? hint.res_name : "",
                 hint.res_class != nullptr ? hint.res_class : ""};
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XCloseDisplay(x);
    return names;
}

// _NET_WM_ICON of `window` as the numbers it holds: width, height, then one ARGB value a
// pixel, rows from the top (for each size given). Empty when it has none.
std::vector<std::uint32_t> window_icon(const std::string& display, unsigned long window) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return {};
    std::vector<std::uint32_t> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit items back as longs, sign-extended (measured: an opaque pixel
        // reads as ffffffffff000000).
        if (format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) values.push_back(static_cast<std::uint32_t>(items[i]));
        }
        XFree(data);
    }
    XCloseDisplay(x);
    return values;
}

}  // namespace hardening
