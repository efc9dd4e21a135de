// A private Xvfb for the real backend's benchmarks: started on a free display number
// (-displayfd), made the DISPLAY of this process, stopped by its process id.
#pragma once

#include <string>

class XvfbSession {
public:
    // Starts Xvfb with one 1024x768x24 screen and waits until it accepts clients.
    XvfbSession();
    // Stops the server (SIGTERM, then SIGKILL after a grace period) and reaps it.
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool ok() const { return pid_ > 0 && !display_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string error_;
};
