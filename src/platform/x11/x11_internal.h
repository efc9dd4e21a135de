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

// ---- keyboard (x11_keyboard.cpp) ----

// The game's key code for a GLFW key token, or -1 for keys the game has no code for.
int game_key_code(int glfw_key);
// Routes the window's key and focus events into the keyboard state.
void watch_keyboard(GLFWwindow* window);

// ---- renderer (x11_renderer.cpp) ----

// Sets up the 800x600 offscreen surface in the current context. Returns false, with a
// reason in `why`, when the context cannot render offscreen.
bool start_renderer(const char** why);
// Forgets every GL object; the context is about to go (or has gone).
void stop_renderer();
// Draws the queued quads into the surface, then copies the surface into the window's
// back buffer, centred in a window of fb_width x fb_height with black around it.
void render_to_window(int fb_width, int fb_height);
// Drops queued quads and fills the surface with black.
void clear_surface();

}  // namespace platform::x11
