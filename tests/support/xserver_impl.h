// What the harness's two halves share: the server's state and the process helpers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "xserver.h"

namespace xtest {

namespace detail {

// A window whose frames are counted: the server's damage object for it, and the frames it
// reported so far.
struct FrameCount {
    unsigned long damage = 0;
    long drawn = 0;
};

}  // namespace detail

struct XServer::Impl {
    ServerOptions options;
    std::string error;
    std::string dir;  // temporary: the Xorg config and log
    int server_pid = -1;
    int display = -1;
    Display* connection = nullptr;  // the harness's own, opened once the server is up
    std::map<WindowId, detail::FrameCount> frame_counts;  // windows whose frames are counted
};

namespace detail {

// Forks and execs argv with `env` as the whole environment, in `working_dir` when not empty,
// stdout/stderr to the given files (or /dev/null when empty), `keep_fd` left open across
// exec. The child gets SIGTERM should this process die first. -1 on failure.
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& working_dir, const std::string& stdout_path,
          const std::string& stderr_path, int keep_fd);

// The environment of this process with DISPLAY replaced and `extra` added.
std::vector<std::string> child_environment(
    const std::string& display, const std::vector<std::pair<std::string, std::string>>& extra);

// SIGTERM, wait up to grace_ms, SIGKILL; reaps. The exit status when it could be reaped.
std::optional<ExitStatus> stop_pid(int pid, int grace_ms);

std::string make_temp_dir(const char* prefix);

// Routes X errors on the harness's connection to a counter instead of ending the process.
void install_error_handler();
// Syncs and tells whether an X error arrived since the last call.
bool sync_had_error(Display* display);

}  // namespace detail
}  // namespace xtest
