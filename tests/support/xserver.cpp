// Starting and stopping the X server and the programs run under it.
#include "xserver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xserver_impl.h"

extern char** environ;

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ExitStatus decode_status(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.exited = true;
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

// The dummy driver offers whatever modelines the monitor lists; these two are the VESA
// timings at 60 Hz. 64000 kB of video memory holds a 1024x768x32 frame buffer with room.
constexpr const char* kXorgConfig = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768" "800x600"
    EndSubSection
EndSection
)";

// Reads the display number the server writes to the -displayfd pipe once it accepts
// clients. -1 on timeout or when the server closed the pipe (it failed).
int read_display_number(int fd, int server_pid, int timeout_ms) {
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 100);
        if (ready > 0) {
            char buffer[32];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return -1;
            text.append(buffer, static_cast<size_t>(n));
            if (text.find('\n') != std::string::npos) return std::atoi(text.c_str());
        } else if (waitpid(server_pid, nullptr, WNOHANG) == server_pid) {
            return -1;
        }
    }
    return -1;
}

}  // namespace

bool wait_until(const std::function<bool()>& condition, int timeout_ms, int poll_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

namespace detail {

int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& working_dir, const std::string& stdout_path,
          const std::string& stderr_path, int keep_fd) {
    if (argv.empty()) return -1;
    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed (gtest may have threads).
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* out = stdout_path.empty() ? "/dev/null" : stdout_path.c_str();
    const char* err = stderr_path.empty() ? "/dev/null" : stderr_path.c_str();
    const char* dir = working_dir.empty() ? nullptr : working_dir.c_str();
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid != 0) return pid < 0 ? -1 : pid;

    // Child. Should the test die (a crash, a CTest timeout), its servers and programs must
    // not outlive it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);  // keep terminal signals of the test run away from the server
    int in_fd = open("/dev/null", O_RDONLY);
    int out_fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(127);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    if (dir && chdir(dir) != 0) _exit(127);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

std::vector<std::string> child_environment(
    const std::string& display, const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = name == "DISPLAY";
        for (const auto& [key, value] : extra) replaced = replaced || key == name;
        if (!replaced) env.push_back(entry);
    }
    bool display_given = false;
    for (const auto& [key, value] : extra) display_given = display_given || key == "DISPLAY";
    if (!display.empty() && !display_given) env.push_back("DISPLAY=" + display);
    for (const auto& [key, value] : extra) env.push_back(key + "=" + value);
    return env;
}

std::optional<ExitStatus> stop_pid(int pid, int grace_ms) {
    if (pid <= 0) return std::nullopt;
    int raw = 0;
    pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done == pid) return decode_status(raw);
    if (done < 0) return std::nullopt;  // not our child or already reaped
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
    while (Clock::now() < deadline) {
        done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) return decode_status(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    if (waitpid(pid, &raw, 0) == pid) return decode_status(raw);
    return std::nullopt;
}

std::string make_temp_dir(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};
    return buffer.data();
}

}  // namespace detail

// ---- Process

Process::~Process() {
    stop(0);
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool Process::running() {
    if (status_) return false;
    int raw = 0;
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
        status_ = decode_status(raw);
        return false;
    }
    return done == 0;
}

std::optional<ExitStatus> Process::wait_for_exit(int timeout_ms) {
    wait_until([this] { return !running(); }, timeout_ms, 10);
    return status_;
}

void Process::stop(int grace_ms) {
    if (status_ || pid_ <= 0) return;
    status_ = detail::stop_pid(pid_, grace_ms);
    if (!status_) status_ = ExitStatus{};
}

std::string Process::stdout_text() const { return read_file(dir_ + "/stdout.txt"); }
std::string Process::stderr_text() const { return read_file(dir_ + "/stderr.txt"); }

bool Process::wait_for_stdout(const std::string& text, int timeout_ms) {
    bool ended = false;
    bool found = wait_until(
        [&] {
            if (stdout_text().find(text) != std::string::npos) return true;
            ended = !running();
            return ended;
        },
        timeout_ms);
    // A program may write its last line and end between the two checks.
    return found && stdout_text().find(text) != std::string::npos;
}

// ---- XServer: start and stop

XServer::XServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.options = options;
    s.dir = detail::make_temp_dir("xtest");
    if (s.dir.empty()) {
        s.error = "cannot make a temporary directory";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        s.error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> argv;
    if (options.kind == ServerKind::xvfb) {
        const std::string screen = std::to_string(options.width) + "x" +
                                   std::to_string(options.height) + "x24";
        argv = {"Xvfb", "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp",
                "-noreset"};
    } else {
        const std::string config = s.dir + "/xorg.conf";
        std::ofstream(config) << kXorgConfig;
        // -displayfd works with Xorg too (measured): it picks a free number and writes it.
        argv = {"Xorg", "-displayfd", fd_text, "-config", config, "-noreset", "-nolisten",
                "tcp", "-logfile", s.dir + "/Xorg.log"};
    }
    s.server_pid = detail::spawn(argv, detail::child_environment("", {}), "", "",
                                 s.dir + "/server.err", fds[1]);
    close(fds[1]);
    if (s.server_pid < 0) {
        close(fds[0]);
        s.error = "cannot start " + argv[0];
        return;
    }
    s.display = read_display_number(fds[0], s.server_pid, options.start_timeout_ms);
    close(fds[0]);
    if (s.display < 0) {
        s.error = argv[0] + " did not start: " + read_file(s.dir + "/server.err") +
                  read_file(s.dir + "/Xorg.log");
        detail::stop_pid(s.server_pid, 2000);
        s.server_pid = -1;
        return;
    }
    detail::install_error_handler();
    s.connection = XOpenDisplay(display_name().c_str());
    if (!s.connection) s.error = "cannot connect to " + display_name();
}

void XServer::kill_server() {
    // Our connection goes first: Xlib ends the whole process when a server it is talking
    // to disappears.
    if (impl_->connection) XCloseDisplay(impl_->connection);
    impl_->connection = nullptr;
    if (impl_->server_pid > 0) detail::stop_pid(impl_->server_pid, 0);
    impl_->server_pid = -1;
}

XServer::~XServer() {
    if (impl_->connection) XCloseDisplay(impl_->connection);
    if (impl_->server_pid > 0) detail::stop_pid(impl_->server_pid, 5000);
    if (!impl_->dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(impl_->dir, ignored);
    }
}

bool XServer::ok() const { return impl_->connection != nullptr; }
const std::string& XServer::error() const { return impl_->error; }
int XServer::display_number() const { return impl_->display; }
std::string XServer::display_name() const { return ":" + std::to_string(impl_->display); }
int XServer::pid() const { return impl_->server_pid; }

std::unique_ptr<Process> XServer::launch(
    const std::vector<std::string>& argv, const std::string& working_dir,
    const std::vector<std::pair<std::string, std::string>>& env) {
    if (!ok()) return nullptr;
    std::unique_ptr<Process> process(new Process);
    process->dir_ = detail::make_temp_dir("xtest-run");
    if (process->dir_.empty()) return nullptr;
    // Programs under test play their sound into OpenAL Soft's null output, heard by no one
    // and the same on every machine, unless the test chooses an output of its own.
    std::vector<std::pair<std::string, std::string>> with_sound = env;
    bool sound_given = false;
    bool data_given = false;
    for (const auto& [key, value] : env) {
        sound_given = sound_given || key == "ALSOFT_CONF";
        data_given = data_given || key == "XDG_DATA_HOME";
    }
    if (!sound_given) {
        const std::string conf = process->dir_ + "/alsoft.conf";
        std::ofstream(conf) << "drivers = null\n";
        with_sound.emplace_back("ALSOFT_CONF", conf);
    }
    // The game keeps every match it plays as a replay under its data home: in the
    // harness's own directory, never in the home of whoever runs the tests.
    if (!data_given) with_sound.emplace_back("XDG_DATA_HOME", process->dir_ + "/data");
    process->pid_ = detail::spawn(argv, detail::child_environment(display_name(), with_sound),
                                  working_dir, process->dir_ + "/stdout.txt",
                                  process->dir_ + "/stderr.txt", -1);
    if (process->pid_ < 0) return nullptr;
    return process;
}

}  // namespace xtest
