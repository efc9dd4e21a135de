// Starts the video-mode guard, switches the screen as its command line says through xrandr
// (as the game switches it through GLFW), tells the guard what it set, says so on stdout,
// then waits to be killed. The full-screen tests change the screen under it and kill it: the
// guard alone must then give back what this program set, and leave what others changed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/x11/x11_mode_guard.h"

int main(int argc, char** argv) {
    platform::x11::guard_video_modes();
    std::vector<char*> xrandr{const_cast<char*>("xrandr")};
    xrandr.insert(xrandr.end(), argv + 1, argv + argc);
    xrandr.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp("xrandr", xrandr.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fputs("the switch failed\n", stderr);
        return 1;
    }
    platform::x11::note_video_modes_set();
    std::puts("guarded");
    std::fflush(stdout);
    for (;;) pause();
}
