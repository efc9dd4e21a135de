// A private Xvfb for the real backend's benchmarks: started on a free display number
// (-displayfd), made the DISPLAY of this process, stopped by its process id.
#pragma once

#include <string>

class XvfbSession {
public:
    // Starts Xvfb with one width x height x 24 screen and waits until it accepts clients.
    explicit XvfbSession(int width = 1024, int height = 768);
    // Stops the server (SIGTERM, then SIGKILL after a grace period) and reaps it.
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool ok() const { return pid_ > 0 && !display_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }
    // The server's process: what it spends putting frames on its screen is CPU too.
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string error_;
};
