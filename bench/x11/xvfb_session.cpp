/*
 * Starts Xvfb as a child process, reads the display number it writes to a pipe, and sets DISPLAY
 * to it. If any step fails, pid_ or display_ stays empty, so ok() reports false. The destructor
 * stops and reaps any child that was started.
 */
#include "xvfb_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

// Checks every 10 ms, so 5000 ms allows up to 500 checks; it is true only once waitpid has reaped
// this pid.
bool reaped_within(int pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        const timespec ten_ms{0, 10'000'000};
        nanosleep(&ten_ms, nullptr);
    }
    return false;
}

}  // namespace

XvfbSession::XvfbSession(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    const int pid = fork();
    if (pid < 0) {
        error_ = "fork failed";
        return;
    }
    if (pid == 0) {
        // The write end must survive exec: Xvfb writes its display number there.
        const int fd = dup(fds[1]);
        const std::string fd_text = std::to_string(fd);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    // With the parent's write end closed, read returns 0 and ends the loop if Xvfb exits without
    // writing.
    close(fds[1]);
    // Xvfb writes the number once it is ready for clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Each byte may take up to 30 s; the loop stops at a newline, end of file, an error or a
    // timeout, so "12\n" gives ":12".
    while (poll(&p, 1, 30000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbSession::~XvfbSession() {
    // A failure before fork leaves pid_ at -1, so there is no child to stop.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!reaped_within(pid_, 5000)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}
