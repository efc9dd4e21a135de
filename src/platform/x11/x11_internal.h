// What the real backend's files share: the display window, the renderer, the clock's
// absolute time base and the process's ways out. Included by platform/x11 only.
#pragma once

#include <cstdint>

struct GLFWwindow;
struct GLFWvidmode;

namespace platform::x11 {

// ---- clock (x11_clock.cpp) ----

// Nanoseconds on CLOCK_MONOTONIC since the clock's origin, fixed at start-up.
std::int64_t elapsed_ns();
// Sleeps until `ms` milliseconds after the origin: an absolute deadline, so a wake-up that
// comes late does not push the following frames back. A signal asking the program to end
// ends it from inside the sleep.
void sleep_until_ms(std::int64_t ms);

// ---- process (x11_process.cpp) ----

// Installs, once, the handlers for SIGINT, SIGTERM and SIGHUP (they only note the
// signal) and the exit-time clean-up that closes the display. Called when a display opens.
void watch_for_exit();
// Ends the process through the normal path when a signal has been noted. Called where the
// game loop passes often: every present and every keyboard query.
void exit_if_signalled();
// The read end of a pipe that gets a byte with every signal noted, made on the first call;
// -1 when no pipe can be made. A loop that blocks elsewhere (the toolkit's, under a message
// box) watches it, so that the signal ends the program there too.
int signal_wake_fd();

// ---- the windows' identity (x11_identity.cpp) ----

// The X class of every window the game makes (WM_CLASS: instance, then class); task bars
// match the running game to its menu entry, whose StartupWMClass names the class.
constexpr const char* kWindowInstanceName = "brakmoor";
constexpr const char* kWindowClassName = "Brakmoor";
// Hints the next GLFW window's class. Called with the other window hints.
void hint_window_identity();

// ---- display (x11_display.cpp) ----

// The open display window, or null.
GLFWwindow* display_window();
// Closes the display: restores the video mode, releases the grabs, drops every texture.
// Safe to call at any time, any number of times.
void close_display();

// The first mode of width x height whose refresh rate, rounded to whole hertz, is hz, else
// the first mode of that size; -1 when the list has none. Refresh rates GLFW reports are
// already whole hertz.
int choose_video_mode(const GLFWvidmode* modes, int count, int width, int height, int hz);

// Xft.dpi from an X resource string (the root window's RESOURCE_MANAGER, as xrdb sets
// it); 0 when the string is null, names no Xft.dpi or gives no positive number.
double resource_dpi(const char* resources);
// The whole-number scale a window opens at: 2 on a high-DPI desktop (Xft.dpi of 192 or
// more, the usual setting for 200%), else 1; never more than fits an area of
// area_width x area_height (the screen's work area) and never less than 1.
int opening_scale(double dpi, int area_width, int area_height);

// ---- keyboard (x11_keyboard.cpp) ----

// The game's key code for a GLFW key token, or -1 for keys the game has no code for.
int game_key_code(int glfw_key);
// Routes the window's key and focus events into the keyboard state.
void watch_keyboard(GLFWwindow* window);

// ---- pads (x11_pads.cpp) ----

// Starts reading gamepads: the player's mapping file, then the pads GLFW finds. Called when
// the display opens, after GLFW has started.
void start_pads();
// Stops reading them; every slot lets go. Called before GLFW ends.
void stop_pads();
// Reads each slot's pad, unless it did less than a millisecond ago. Called with every
// taking-in of window events.
void poll_pads();

// ---- renderer (x11_renderer.cpp) ----

// Sets up the 800x600 offscreen surface in the current context. Returns false, with a
// reason in `why`, when the context cannot render offscreen.
bool start_renderer(const char** why);
// Forgets every GL object; the context is about to go (or has gone).
void stop_renderer();
// Where the 800x600 picture lands in a window's framebuffer, in pixels from its top-left.
struct PicturePlacement {
    int left = 0, top = 0;
    int width = 0, height = 0;
    bool sharp = true;  // a whole-number scale, sampled without filtering
};
// The largest picture that fits a framebuffer of fb_width x fb_height with the 4:3 shape
// kept, centred: a whole multiple of 800x600 (every game pixel an exact k x k square)
// wherever 800x600 fits, else scaled down as far as needed and filtered.
PicturePlacement place_picture(int fb_width, int fb_height);
// Draws the queued quads into the surface, then copies the surface into the window's
// back buffer as place_picture has it, black around it.
void render_to_window(int fb_width, int fb_height);
// Drops queued quads and fills the surface with black.
void clear_surface();

}  // namespace platform::x11
