// The display: the GLFW window (or full screen), its frame pacing and its clean-up.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xresource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/common/backend.h"
#include "platform/common/frame_schedule.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_control.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_mode_guard.h"

namespace platform {
namespace x11 {
namespace {

struct DisplayState {
    bool glfw_started = false;
    GLFWwindow* window = nullptr;
    int fb_width = kDisplayWidth;
    int fb_height = kDisplayHeight;
    bool retrace = false;  // the retrace test passed: swaps wait for the retrace
    FrameSchedule schedule;
    std::string last_error;  // GLFW's last complaint, for the fatal message
};

DisplayState& display() {
    static DisplayState state;
    return state;
}

std::int64_t now_ms() { return elapsed_ns() / 1'000'000; }

void note_glfw_error(int, const char* description) {
    display().last_error = description != nullptr ? description : "";
}

std::string glfw_reason() {
    return display().last_error.empty() ? std::string("no reason given")
                                        : display().last_error;
}

void start_glfw() {
    DisplayState& d = display();
    if (d.glfw_started) return;
    glfwSetErrorCallback(note_glfw_error);
    // Mesa's software rasterizer splits each frame over worker threads by default; for one
    // 800x600 picture the hand-over costs more than it saves (measured under Xvfb on two
    // cores: 6.9 instead of 8.4 ms of CPU for a match frame). It reads this when the
    // OpenGL screen is made; a value the user set stays, and other drivers ignore it.
    setenv("LP_NUM_THREADS", "1", 0);
    if (glfwInit() != GLFW_TRUE) {
        const char* name = std::getenv("DISPLAY");
        fail("cannot open the X display \"" + std::string(name != nullptr ? name : "") +
                 "\": " + glfw_reason(),
             exit_status::no_display);
    }
    d.glfw_started = true;
}

void sleep_ms(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1'000'000};
    nanosleep(&ts, nullptr);
}

// Full screen belongs to the game: keys and pointer stay with its window and the pointer
// rests in the middle of the picture. The window may take a moment to become viewable,
// and a grab of a window not yet viewable fails, so the grab is tried for a while.
void grab_input(GLFWwindow* window, int centre_x, int centre_y) {
    ::Display* x = glfwGetX11Display();
    const ::Window w = glfwGetX11Window(window);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (XGrabKeyboard(x, w, True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
            GrabSuccess) {
            break;
        }
        sleep_ms(10);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (XGrabPointer(x, w, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, w, None, CurrentTime) == GrabSuccess) {
            break;
        }
        sleep_ms(10);
    }
    XWarpPointer(x, None, w, 0, 0, 0, 0, centre_x, centre_y);
    XFlush(x);
}

void hint_window() {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    // The player may resize or maximise the window; the picture follows (place_picture).
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // Without a window manager a focus change would otherwise iconify a full-screen window.
    glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
    // The picture lives in the offscreen surface; the window needs colour only.
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    hint_window_identity();
}

// The window opens at 800x600 times the desktop's whole-number scale, as far as it fits
// the screen's work area (the whole screen when no window manager says otherwise).
GLFWwindow* create_window() {
    int area_width = 0, area_height = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor(); monitor != nullptr) {
        int x = 0, y = 0;
        glfwGetMonitorWorkarea(monitor, &x, &y, &area_width, &area_height);
    } else {
        ::Display* x = glfwGetX11Display();
        area_width = DisplayWidth(x, DefaultScreen(x));
        area_height = DisplayHeight(x, DefaultScreen(x));
    }
    const int scale = opening_scale(resource_dpi(XResourceManagerString(glfwGetX11Display())),
                                    area_width, area_height);
    return glfwCreateWindow(kDisplayWidth * scale, kDisplayHeight * scale, "", nullptr, nullptr);
}

// The window's framebuffer changed size (the player resized it, or the server's mode is
// not the one asked for): the next present places the picture for the new size.
void note_framebuffer_size(GLFWwindow*, int width, int height) {
    display().fb_width = width;
    display().fb_height = height;
}

GLFWwindow* create_full_screen(int hz) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) {
        // No monitor to switch (no RandR): the game still runs, in a window.
        return glfwCreateWindow(kDisplayWidth, kDisplayHeight, "", nullptr, nullptr);
    }
    int count = 0;
    const GLFWvidmode* modes = glfwGetVideoModes(monitor, &count);
    const int chosen = choose_video_mode(modes, count, kDisplayWidth, kDisplayHeight, hz);
    // GLFW switches to the mode closest to what is asked; asking for exactly the chosen
    // mode's size, depth and rate makes the closest one that mode. A screen without any
    // 800x600 mode keeps its current mode, covered by one undecorated window with the
    // picture scaled into it. (Should the server refuse the switch, GLFW sizes the window
    // to the mode the screen kept, and the picture is scaled into that the same way.)
    const GLFWvidmode* mode = chosen >= 0 ? &modes[chosen] : glfwGetVideoMode(monitor);
    if (mode == nullptr) return nullptr;
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, mode->redBits);
    glfwWindowHint(GLFW_GREEN_BITS, mode->greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, mode->blueBits);
    glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
    return glfwCreateWindow(mode->width, mode->height, "", monitor, nullptr);
}

// Full screen only: swaps that wait for the retrace must prove they do, taking one frame's
// time, three in a row within one second. Drivers without swap control, and those that
// accept it but swap at once, fail and leave the millisecond schedule in charge.
bool retrace_works(int hz) {
    DisplayState& d = display();
    if (glfwExtensionSupported("GLX_EXT_swap_control") != GLFW_TRUE &&
        glfwExtensionSupported("GLX_MESA_swap_control") != GLFW_TRUE &&
        glfwExtensionSupported("GLX_SGI_swap_control") != GLFW_TRUE) {
        return false;
    }
    glfwSwapInterval(1);
    const std::int64_t step = 1000 / hz;
    const std::int64_t start = now_ms();
    int in_a_row = 0;
    while (now_ms() - start < 1000) {
        render_to_window(d.fb_width, d.fb_height);
        const std::int64_t before = now_ms();
        glfwSwapBuffers(d.window);
        const std::int64_t took = now_ms() - before;
        in_a_row = (took >= step - 1 && took <= step + 1) ? in_a_row + 1 : 0;
        if (in_a_row == 3) return true;
    }
    glfwSwapInterval(0);
    return false;
}

}  // namespace

GLFWwindow* display_window() { return display().window; }

int choose_video_mode(const GLFWvidmode* modes, int count, int width, int height, int hz) {
    int any_rate = -1;
    for (int i = 0; i < count; ++i) {
        if (modes[i].width != width || modes[i].height != height) continue;
        if (modes[i].refreshRate == hz) return i;
        if (any_rate < 0) any_rate = i;
    }
    return any_rate;
}

double resource_dpi(const char* resources) {
    if (resources == nullptr) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0;
    double dpi = 0;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True &&
        value.addr != nullptr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr && parsed > 0 && parsed < 1e6) dpi = parsed;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int opening_scale(double dpi, int area_width, int area_height) {
    const int wanted = dpi >= 192 ? 2 : 1;
    const int fits = std::min(area_width / kDisplayWidth, area_height / kDisplayHeight);
    return std::max(1, std::min(wanted, fits));
}

void close_display() {
    DisplayState& d = display();
    if (d.window != nullptr) {
        backend::stop_watching_keyboard();
        stop_pads();
        stop_renderer();
        // Destroying a full-screen window gives the monitor its previous mode back and
        // ends the grabs.
        glfwDestroyWindow(d.window);
        d.window = nullptr;
    }
    if (d.glfw_started) {
        glfwTerminate();
        d.glfw_started = false;
    }
    d.retrace = false;
}

bool paced_by_retrace() { return display().retrace; }

}  // namespace x11

int open_display(int /*width*/, int /*height*/, int depth, int hz, int /*flags*/) {
    // The game's display is always 800x600, so the offscreen surface has that size
    // whatever is asked; hz 0 or less paces at 60.
    using namespace x11;
    close_display();
    start_glfw();
    // Signals are noted from before the mode switch on, so none can end the game between
    // the switch and the clean-up that undoes it.
    watch_for_exit();
    DisplayState& d = display();
    d.last_error.clear();
    if (hz <= 0) hz = 60;

    hint_window();
    const bool full_screen = depth != 0;
    if (full_screen) guard_video_modes();
    d.window = full_screen ? create_full_screen(hz) : create_window();
    if (full_screen) note_video_modes_set();
    if (d.window == nullptr) {
        fail("cannot open the game's display: this X server gives no OpenGL 2.1 context (" +
                 glfw_reason() + ")",
             exit_status::no_display);
    }
    glfwMakeContextCurrent(d.window);
    const char* why = nullptr;
    if (!start_renderer(&why)) {
        fail(std::string("cannot open the game's display: this OpenGL cannot draw offscreen (") +
                 why + ")",
             exit_status::no_display);
    }
    glfwGetFramebufferSize(d.window, &d.fb_width, &d.fb_height);
    glfwSetFramebufferSizeCallback(d.window, note_framebuffer_size);
    if (full_screen) {
        const PicturePlacement picture = place_picture(d.fb_width, d.fb_height);
        grab_input(d.window, picture.left + picture.width / 2,
                   picture.top + picture.height / 2);
    }
    glfwSwapInterval(0);
    watch_connection();
    watch_keyboard(d.window);

    reset_draw_state();
    clear_surface();
    d.retrace = full_screen && retrace_works(hz);

    // Whatever the window system queued before now (keys typed into the start-up dialog)
    // is taken in before counting starts, so it is not counted.
    glfwPollEvents();
    start_pads();
    backend::start_watching_keyboard();
    d.schedule.start(now_ms(), hz);
    return 1;
}

void present_frame(int /*sync*/) {
    using namespace x11;
    DisplayState& d = display();
    exit_if_signalled();
    if (d.window == nullptr) return;
    render_to_window(d.fb_width, d.fb_height);
    if (!d.retrace) {
        // Software OpenGL draws when asked to finish; doing that before the wait keeps
        // the drawing out of the interval between wake-up and swap.
        glFinish();
        const std::int64_t now = now_ms();
        const std::int64_t due = d.schedule.due(now);
        if (due > now) sleep_until_ms(due);
    }
    glfwSwapBuffers(d.window);
    backend::take_pending_events();
}

void clear_frame() {
    if (x11::display().window == nullptr) return;
    x11::clear_surface();
}

}  // namespace platform
