// A broken X connection ends the game at once, with its own message and status.
//
// Xlib calls the I/O error handler when the server connection breaks and ends the process
// if the handler returns; after it, every X or GL call would fail again. Leaving through
// exit() would run the exit-time clean-up: closing the display, GLFW's and FLTK's
// teardown and Mesa's thread pools, all of which may talk to the dead connection or wait
// on it. _exit() runs none of them, and the server has taken the window, the grabs and
// (in full screen) the video mode with it.
#include "platform/x11/x11_connection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/process.h"

namespace platform::x11 {
namespace {

extern "C" int on_connection_broken(::Display* x) {
    const char* name = x != nullptr ? DisplayString(x) : nullptr;
    char line[256];
    const int length = std::snprintf(
        line, sizeof line,
        "brakmoor: lost the connection to the X display \"%s\"; the X server has gone away\n",
        name != nullptr ? name : "");
    if (length > 0) {
        const std::size_t size =
            static_cast<std::size_t>(length) < sizeof line ? static_cast<std::size_t>(length)
                                                           : sizeof line - 1;
        (void)!write(STDERR_FILENO, line, size);
    }
    _exit(exit_status::display_lost);
}

}  // namespace

void watch_connection() {
    // The game writes to no pipe or socket but the X server's. A write to a server that
    // has gone raises SIGPIPE, which would end the game without a word before Xlib sees
    // the error; ignored, the write fails and Xlib calls the handler below.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(on_connection_broken);
}

}  // namespace platform::x11
