// The harness's X client: finding windows, input through XTest, screenshots, video modes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>

#include <png.h>

#include <cstring>

#include "xserver.h"
#include "xserver_impl.h"

namespace xtest {

namespace {

// Counts the X errors reported since the last sync_had_error reset it; one counter for the whole
// process, whatever connection the error came on.
int g_error_count = 0;

// Xlib's default handler prints the error and exits the program; counting it instead lets a
// request on a window that has gone come back as a failure. Xlib ignores the return value.
int count_error(Display*, XErrorEvent*) {
    ++g_error_count;
    return 0;
}

// Xlib's window properties come back in long-sized items even for 32-bit formats.
std::optional<unsigned long> cardinal_property(Display* d, Window w, const char* name) {
    // With only_if_exists True the atom is None when no client ever interned the name, so no
    // window can carry the property and the server is not asked.
    Atom atom = XInternAtom(d, name, True);
    if (atom == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    // Asks for one item of type CARDINAL; a property of another type or format, or with more than
    // one item, leaves value empty.
    if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    // Xlib allocated data whether or not the checks held, so it is freed on every path.
    if (data) XFree(data);
    return value;
}

std::string text_property(Display* d, Window w, const char* name, Atom type) {
    Atom atom = XInternAtom(d, name, True);
    if (atom == None) return {};
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // Reads at most 1024 32-bit units (4096 bytes); only 8-bit data is taken, so a property of
    // another type or format gives "", which window_name treats as absent.
    if (XGetWindowProperty(d, w, atom, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

std::vector<Window> children(Display* d, Window w) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    // XQueryTree lists the children in stacking order, bottom first.
    if (XQueryTree(d, w, &root, &parent, &list, &count) && list) {
        result.assign(list, list + count);
        XFree(list);
    }
    // A window that vanished mid-query raises an error; clearing it here keeps it from failing the
    // caller's next check.
    detail::sync_had_error(d);
    return result;
}

// Depth first: each child is pushed before its own children, so find_window_by_name meets windows
// in this order.
void collect_tree(Display* d, Window w, std::vector<Window>& out) {
    for (Window child : children(d, w)) {
        out.push_back(child);
        collect_tree(d, child, out);
    }
}

// Three or four channels packed into 32-bit pixels with any masks (24-bit TrueColor on
// both test servers).
int channel(unsigned long pixel, unsigned long mask) {
    // A zero mask (a channel the visual lacks) reads as 0. Example: mask 0xff0000, pixel 0x336699:
    // shift 16, value 0x33 = 51, max 255, result 51; a 5-bit mask 0xf800 with all bits set gives
    // 31 * 255 / 31 = 255.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long value = (pixel & mask) >> shift;
    unsigned long max = mask >> shift;
    return static_cast<int>(value * 255 / max);
}

// Returns an empty image (width and height 0) when XGetImage fails or the server reports an error,
// as it does for a window that is not viewable.
RgbImage read_image(Display* d, Drawable drawable, int width, int height) {
    RgbImage image;
    XImage* x = XGetImage(d, drawable, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
    bool failed = detail::sync_had_error(d);
    if (!x || failed) {
        if (x) XDestroyImage(x);
        return image;
    }
    image.width = width;
    image.height = height;
    // Packed row by row, three bytes a pixel in red, green, blue order, with no row padding.
    image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int col = 0; col < width; ++col) {
            unsigned long p = XGetPixel(x, col, y);
            image.rgb[i++] = static_cast<std::uint8_t>(channel(p, x->red_mask));
            image.rgb[i++] = static_cast<std::uint8_t>(channel(p, x->green_mask));
            image.rgb[i++] = static_cast<std::uint8_t>(channel(p, x->blue_mask));
        }
    }
    XDestroyImage(x);
    return image;
}

// Takes in the frame reports the server has sent so far; `before` (when given) gets the
// frames of `window` among them that came before the server handled request `serial`.
void take_frame_reports(Display* d, std::map<WindowId, detail::FrameCount>& counts, unsigned long serial = 0,
                        WindowId window = 0, long* before = nullptr) {
    // Without the Damage extension no reports exist, and the counts stay as they are.
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(d, &event_base, &error_base)) return;
    XEvent event;
    // Only Damage events are taken out of the queue; any other event stays for its own reader.
    // Callers XSync first so that every report the server has sent is in the queue.
    while (XCheckTypedEvent(d, event_base + XDamageNotify, &event)) {
        const auto& report = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // A picture whose area is not one rectangle comes as several reports; the last
        // one says no more follow.
        if (report.more) continue;
        const auto it = counts.find(report.drawable);
        // Reports for uncounted windows, or for a damage object other than the window's current
        // one, are dropped.
        if (it == counts.end() || it->second.damage != report.damage) continue;
        ++it->second.drawn;
        // Example: a report of serial 40 counts toward before when serial is 41, but not when it
        // is 40.
        if (before != nullptr && report.drawable == window && report.serial < serial) ++*before;
    }
}

}  // namespace

namespace detail {

// Xlib's error handler is process-wide, so one installation serves every connection.
void install_error_handler() { XSetErrorHandler(count_error); }

// XSync makes the server handle every request sent so far and deliver their errors to count_error;
// the counter is then zeroed so each check sees only the errors of its own requests.
bool sync_had_error(Display* display) {
    XSync(display, False);
    bool had = g_error_count != 0;
    g_error_count = 0;
    return had;
}

}  // namespace detail

// ---- RgbImage

RgbImage::Pixel RgbImage::at(int x, int y) const {
    // A position outside the image gives a value-initialised Pixel rather than reading past the
    // buffer.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool RgbImage::save_png(const std::string& path) const {
    if (empty()) return false;
    png_image png;
    // libpng's simplified API needs the structure zeroed and its version set before a write.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows of width * 3 bytes, packed as read_image lays them out.
    bool written = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    // Releases libpng's internal state whether or not the write succeeded.
    png_image_free(&png);
    return written;
}

// ---- Windows

std::vector<WindowId> XServer::top_level_windows() {
    if (!ok()) return {};
    Display* d = impl_->connection;
    // Only the root's direct children; find_window_by_name walks the whole tree instead.
    auto list = children(d, DefaultRootWindow(d));
    return {list.begin(), list.end()};
}

std::vector<WindowId> XServer::windows_of_pid(int pid) {
    std::vector<WindowId> result;
    for (WindowId w : top_level_windows()) {
        // The client sets _NET_WM_PID itself, so windows without it never match; the error is
        // cleared per window because a window can vanish between the listing and the read.
        auto value = cardinal_property(impl_->connection, w, "_NET_WM_PID");
        detail::sync_had_error(impl_->connection);
        if (value && static_cast<int>(*value) == pid) result.push_back(w);
    }
    return result;
}

std::string XServer::window_name(WindowId window) {
    if (!ok()) return {};
    Display* d = impl_->connection;
    // UTF8_STRING is created if missing; the UTF-8 _NET_WM_NAME is tried first and the Latin-1
    // WM_NAME only when that is empty.
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    std::string name = text_property(d, window, "_NET_WM_NAME", utf8);
    if (name.empty()) name = text_property(d, window, "WM_NAME", XA_STRING);
    detail::sync_had_error(d);
    return name;
}

std::optional<WindowId> XServer::find_window_by_name(const std::string& name) {
    if (!ok()) return std::nullopt;
    std::vector<Window> all;
    // The whole tree is listed once per call, and the first window in depth-first order whose name
    // matches wins.
    collect_tree(impl_->connection, DefaultRootWindow(impl_->connection), all);
    for (Window w : all) {
        if (window_name(w) == name) return w;
    }
    return std::nullopt;
}

std::optional<WindowId> XServer::wait_for_window_of_pid(int pid, int timeout_ms) {
    std::optional<WindowId> found;
    // Only a window of pid that is viewable counts, so a window still being mapped is not handed
    // back; the result stays empty when wait_until gives up first.
    wait_until(
        [&] {
            for (WindowId w : windows_of_pid(pid)) {
                auto g = geometry(w);
                if (g && g->viewable) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeout_ms, 50);
    return found;
}

std::optional<WindowId> XServer::wait_for_window_by_name(const std::string& name, int timeout_ms) {
    std::optional<WindowId> found;
    wait_until(
        [&] {
            auto w = find_window_by_name(name);
            // found is set only for a viewable window, so a named but unmapped window keeps the
            // wait going.
            auto g = w ? geometry(*w) : std::nullopt;
            if (g && g->viewable) found = w;
            return found.has_value();
        },
        timeout_ms, 50);
    return found;
}

bool XServer::window_exists(WindowId window) {
    if (!ok()) return false;
    XWindowAttributes attributes;
    Status status = XGetWindowAttributes(impl_->connection, window, &attributes);
    // False when the attribute request fails or the server reports an error, as for a destroyed
    // window.
    return !detail::sync_had_error(impl_->connection) && status != 0;
}

std::optional<Geometry> XServer::geometry(WindowId window) {
    if (!ok()) return std::nullopt;
    Display* d = impl_->connection;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes) || detail::sync_had_error(d)) {
        return std::nullopt;
    }
    int x = 0, y = 0;
    Window child = 0;
    // The attributes' x and y are relative to the parent; translating the window's origin to the
    // root gives screen coordinates even when the window is nested inside another.
    if (!XTranslateCoordinates(d, window, attributes.root, 0, 0, &x, &y, &child) ||
        detail::sync_had_error(d)) {
        return std::nullopt;
    }
    // IsViewable needs the window and all its ancestors mapped.
    return Geometry{x, y, attributes.width, attributes.height,
                    attributes.map_state == IsViewable};
}

// Sends the WM_DELETE_WINDOW message a window manager sends when the user closes a window, count
// times in a row.
bool XServer::send_close_request(WindowId window, int count) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    for (int i = 0; i < count; ++i) XSendEvent(d, window, False, NoEventMask, &event);
    return !detail::sync_had_error(d);
}

bool XServer::focus(WindowId window) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    // Raised first, so it is on top for clicks and captures.
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    return !detail::sync_had_error(d);
}

bool XServer::resize(WindowId window, int width, int height) {
    // Sizes of zero or less are refused before any request is sent.
    if (!ok() || width <= 0 || height <= 0) return false;
    Display* d = impl_->connection;
    XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return !detail::sync_had_error(d);
}

bool XServer::set_resources(const std::string& resources) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    // Replaces the root's RESOURCE_MANAGER property, which Xlib clients read as they connect, so
    // it affects programs started afterwards.
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    return !detail::sync_had_error(d);
}

// ---- Input

namespace {

bool fake_key(Display* d, const std::string& keysym, bool down) {
    KeySym sym = XStringToKeysym(keysym.c_str());
    // keysym is a name such as "Return" or "a"; an unknown name, or one the current keymap has no
    // key for (code 0), fails without sending anything.
    if (sym == NoSymbol) return false;
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    return !detail::sync_had_error(d);
}

}  // namespace

bool XServer::key_down(const std::string& keysym) {
    return ok() && fake_key(impl_->connection, keysym, true);
}

bool XServer::key_up(const std::string& keysym) {
    return ok() && fake_key(impl_->connection, keysym, false);
}

// key_up is skipped when key_down failed, so a failed press never sends a lone release.
bool XServer::tap_key(const std::string& keysym) { return key_down(keysym) && key_up(keysym); }

bool XServer::move_pointer(int root_x, int root_y) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    // Coordinates are absolute on the default screen's root.
    XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
    return !detail::sync_had_error(d);
}

bool XServer::click(int button) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    // Press and release are sent back to back with no delay between them.
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
    return !detail::sync_had_error(d);
}

bool XServer::click_in(WindowId window, int x, int y, int button) {
    auto g = geometry(window);
    // x and y are relative to the window's top left; fails when the window is gone.
    return g && move_pointer(g->x + x, g->y + y) && click(button);
}

bool XServer::sync_input(int timeout_ms) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    Window root = DefaultRootWindow(d);
    Window root_return = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The pointer's position is saved so it can be put back after the probe.
    XQueryPointer(d, root, &root_return, &child, &x, &y, &wx, &wy, &mask);

    // The pointer's position moves as soon as a motion is queued, so it cannot tell when
    // the queue has been worked through; an event delivered to us can. An invisible,
    // unmanaged probe on top of everything at (0, 0) gets one when the pointer enters it.
    XSetWindowAttributes attributes{};
    // override_redirect keeps a window manager from managing the probe; InputOnly makes it
    // invisible.
    attributes.override_redirect = True;
    attributes.event_mask = EnterWindowMask | PointerMotionMask;
    Window probe = XCreateWindow(d, root, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(d, probe);
    // Synced so that the probe is mapped and on top before the pointer moves onto it.
    XSync(d, False);
    bool entered = false;
    // The probe covers only pixel (0, 0); a pointer already there would not enter it again, so it
    // is first moved off to (1, 1).
    if (x == 0 && y == 0) move_pointer(1, 1);  // to enter the probe the pointer must move in
    if (move_pointer(0, 0)) {
        entered = wait_until(
            [&] {
                XEvent event;
                // Drains every probe event queued so far; any one of them shows the queued input
                // has been handled.
                while (XCheckWindowEvent(d, probe, EnterWindowMask | PointerMotionMask, &event)) {
                    entered = true;
                }
                return entered;
            },
            timeout_ms, 5);
    }
    // The pointer goes back and the probe is removed even when the wait timed out.
    move_pointer(x, y);
    XDestroyWindow(d, probe);
    detail::sync_had_error(d);
    return entered;
}

// ---- Pixels and modes

RgbImage XServer::capture_window(WindowId window) {
    auto g = geometry(window);
    // An unviewable window cannot be read, so it gives an empty image at once.
    if (!g || !g->viewable) return {};
    return read_image(impl_->connection, window, g->width, g->height);
}

RgbImage XServer::capture_window(WindowId window, long& frame) {
    // Stays -1 when the window's frames are not counted or the capture fails.
    frame = -1;
    auto g = geometry(window);
    if (!g || !g->viewable) return {};
    Display* d = impl_->connection;
    auto& counts = impl_->frame_counts;
    const auto counted = counts.find(window);
    // Synced so the reports sent before this point are in the queue before drawn is read.
    XSync(d, False);
    take_frame_reports(d, counts);
    // -1 when count_frames was never called for this window.
    const long drawn = counted == counts.end() ? -1 : counted->second.drawn;
    // The server reads the pixels when it handles the request of this serial: the frames
    // reported before that one are the frames the picture can show, the last of them it does.
    const unsigned long serial = NextRequest(d);
    long before = 0;
    RgbImage image = read_image(d, window, g->width, g->height);
    // Example: drawn 10 and two reports with serials below the capture's request give frame 12.
    take_frame_reports(d, counts, serial, window, &before);
    if (drawn >= 0 && !image.empty()) frame = drawn + before;
    return image;
}

// ---- Frames

bool XServer::count_frames(WindowId window) {
    if (!ok()) return false;
    Display* d = impl_->connection;
    auto& counts = impl_->frame_counts;
    int event_base = 0, error_base = 0;
    // Counting needs the Damage extension; without it nothing is set up.
    if (!XDamageQueryExtension(d, &event_base, &error_base)) return false;
    // A window id counted before may be an earlier window's, reused by the server once its
    // program had gone; the damage object went with that window. Either way counting
    // starts afresh with a new one.
    if (const auto it = counts.find(window); it != counts.end()) {
        XDamageDestroy(d, it->second.damage);
        detail::sync_had_error(d);
        counts.erase(it);
    }
    // Every picture put into the window is reported as it comes, box by box. The server
    // reports the whole window once as the counting starts, which is no frame.
    const Damage damage = XDamageCreate(d, window, XDamageReportRawRectangles);
    // sync_had_error's XSync also brings in the server's first whole-window report, which the next
    // two lines take in and then discard.
    if (detail::sync_had_error(d)) return false;
    counts[window] = detail::FrameCount{damage, 0};
    take_frame_reports(d, counts);
    // Reset so the first report does not count as a drawn frame.
    counts[window].drawn = 0;
    return true;
}

long XServer::frames_drawn(WindowId window) {
    if (!ok()) return -1;
    Display* d = impl_->connection;
    auto& counts = impl_->frame_counts;
    // Synced so every report sent so far is counted; -1 when the window is not counted.
    XSync(d, False);
    take_frame_reports(d, counts);
    const auto it = counts.find(window);
    return it == counts.end() ? -1 : it->second.drawn;
}

RgbImage XServer::capture_root() {
    if (!ok()) return {};
    Display* d = impl_->connection;
    Window root = DefaultRootWindow(d);
    XWindowAttributes attributes;
    // The root's size is the screen's size, so this reads the whole screen.
    if (!XGetWindowAttributes(d, root, &attributes)) return {};
    return read_image(d, root, attributes.width, attributes.height);
}

namespace {

// Calls `use(resources, output_info, crtc_info)` for the first output that drives a CRTC.
template <typename Use>
void with_active_output(Display* d, Use use) {
    // The Current variant reports the server's present configuration without probing the outputs
    // again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    if (!resources) return;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(d, resources, resources->outputs[i]);
        if (!output) continue;
        XRRCrtcInfo* crtc = output->crtc ? XRRGetCrtcInfo(d, resources, output->crtc) : nullptr;
        // An output counts as active when it drives a CRTC that has a mode.
        bool used = crtc && crtc->mode != None;
        if (used) use(resources, output, crtc);
        // Each info is freed after use, and the loop stops after the first active output, so use
        // runs at most once.
        if (crtc) XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
        if (used) break;
    }
    XRRFreeScreenResources(resources);
}

ScreenMode mode_of(const XRRModeInfo& info) {
    // The refresh rate stays 0 when a total is zero. Example: dotClock 25175000, hTotal 800,
    // vTotal 525 give 25175000 / 420000 = 59.94 Hz.
    ScreenMode mode{static_cast<int>(info.width), static_cast<int>(info.height), 0.0};
    if (info.hTotal && info.vTotal) {
        mode.refresh_hz = static_cast<double>(info.dotClock) /
                          (static_cast<double>(info.hTotal) * static_cast<double>(info.vTotal));
    }
    return mode;
}

// A linear search over the screen's modes; nullptr for an id not listed.
const XRRModeInfo* find_mode(const XRRScreenResources* resources, RRMode id) {
    for (int m = 0; m < resources->nmode; ++m) {
        if (resources->modes[m].id == id) return &resources->modes[m];
    }
    return nullptr;
}

}  // namespace

ScreenMode XServer::current_mode() {
    ScreenMode mode;
    if (!ok()) return mode;
    // mode keeps its default value when no output is active or its mode id is not listed.
    with_active_output(impl_->connection, [&](XRRScreenResources* r, XRROutputInfo*, XRRCrtcInfo* c) {
        if (const XRRModeInfo* info = find_mode(r, c->mode)) mode = mode_of(*info);
    });
    detail::sync_had_error(impl_->connection);
    return mode;
}

std::vector<ScreenMode> XServer::modes() {
    std::vector<ScreenMode> list;
    if (!ok()) return list;
    with_active_output(impl_->connection, [&](XRRScreenResources* r, XRROutputInfo* o, XRRCrtcInfo*) {
        // The modes the active output lists, in its own order; one size can appear several times
        // at different refresh rates.
        for (int i = 0; i < o->nmode; ++i) {
            if (const XRRModeInfo* info = find_mode(r, o->modes[i])) list.push_back(mode_of(*info));
        }
    });
    detail::sync_had_error(impl_->connection);
    return list;
}

}  // namespace xtest
