// The process: its working directory, the ways it ends, and the one fatal path. Whatever
// way the program leaves, the display is closed first, so a full-screen video mode always
// comes back.
#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/gui.h"
#include "platform/process.h"
#include "platform/x11/x11_internal.h"

namespace platform {
namespace x11 {
namespace {

volatile std::sig_atomic_t g_signal = 0;
// The write end of the wake-up pipe, or -1 before it is made.
volatile std::sig_atomic_t g_wake_fd = -1;

extern "C" void note_signal(int signal_number) {
    g_signal = signal_number;
    const int saved_errno = errno;  // the interrupted code may be about to read errno
    const int fd = g_wake_fd;
    if (fd >= 0) (void)!write(fd, "", 1);  // non-blocking: a full pipe is awake already
    errno = saved_errno;
}

void clean_up_at_exit() { close_display(); }

// A signal the parent set to be ignored (nohup's SIGHUP) stays ignored.
void handle(int signal_number) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the frame wait must wake up and look at the flag
    sigaction(signal_number, &sa, nullptr);
}

bool x_server_reachable() {
    ::Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) return false;
    XCloseDisplay(probe);
    return true;
}

}  // namespace

void watch_for_exit() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    // The video mode must come back however the program leaves; a handler that did the
    // clean-up itself would call into Xlib at an unsafe moment, so it only notes the
    // signal (and wakes a message box's loop), and the frame loop, or that box's, ends the
    // program through exit() and this clean-up.
    std::atexit(clean_up_at_exit);
    handle(SIGINT);
    handle(SIGTERM);
    handle(SIGHUP);
}

int signal_wake_fd() {
    static int read_end = -1;
    if (read_end >= 0) return read_end;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    read_end = ends[0];
    g_wake_fd = ends[1];
    return read_end;
}

void exit_if_signalled() {
    const int signal_number = g_signal;
    if (signal_number != 0) {
        // The shell's convention for a program ended by a signal.
        std::exit(128 + signal_number);
    }
}

}  // namespace x11

void start_process() {
    // Fix the clock's origin: milliseconds count from here.
    (void)x11::elapsed_ns();
    // OpenAL Soft logs its errors to stderr, where a missing or lost audio device gets one
    // line of ours instead; a log asked for by name still comes. Set while no other
    // thread runs, long before the library reads it.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // The maps lie beside the executable, wherever it was started from and through
    // whatever symlink (an installed bin/brakmoor points into lib/brakmoor/).
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "brakmoor: cannot find the program's own directory (%s)\n",
                     error.message().c_str());
        return;
    }
    if (chdir(exe.parent_path().c_str()) != 0) {
        std::perror(("brakmoor: cannot enter " + exe.parent_path().string()).c_str());
    }
}

void terminate_program() { std::exit(exit_status::ok); }

void fail(const std::string& message, int status) {
    x11::close_display();
    std::fprintf(stderr, "brakmoor: %s\n", message.c_str());
    // With no X server to talk to there is no box to show; the message on stderr stands.
    if (x11::x_server_reachable()) {
        notify(message, 1);
    }
    std::exit(status);
}

}  // namespace platform
