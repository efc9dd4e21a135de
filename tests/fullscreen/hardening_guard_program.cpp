// Starts the video-mode guard, says so on stdout, then waits to be killed. The full-screen
// tests change the screen under it with xrandr, as a game might, and kill it: the guard
// alone must then put the screen back.
#include <unistd.h>

#include <cstdio>

#include "platform/x11/x11_mode_guard.h"

int main() {
    platform::x11::guard_video_modes();
    std::puts("guarded");
    std::fflush(stdout);
    for (;;) pause();
}
