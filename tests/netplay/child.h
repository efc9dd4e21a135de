// A program started by a network test: its stdout and stderr go to files the test reads,
// and it is stopped by its own process id, never by name. Also a free loopback UDP port.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

class Child {
public:
    // Starts argv[0] with the arguments in `dir`, its output in dir/NAME.out and NAME.err.
    Child(const std::vector<std::string>& argv, const std::string& dir, const std::string& name)
        : out_(dir + "/" + name + ".out"), err_(dir + "/" + name + ".err") {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pid() const { return pid_; }
    // The exit status once it ended by itself within `timeout_ms`; -signal when a signal
    // ended it; nothing while it still runs.
    std::optional<int> Wait(int timeout_ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!status_) {
            int raw = 0;
            const pid_t got = ::waitpid(pid_, &raw, WNOHANG);
            if (got == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
                break;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }
    void Kill(int signal) {
        if (pid_ > 0 && !status_) ::kill(pid_, signal);
    }
    // SIGTERM, a moment, then SIGKILL; always reaped.
    void Stop() {
        if (pid_ <= 0 || status_) return;
        Kill(SIGTERM);
        if (!Wait(2000)) {
            Kill(SIGKILL);
            Wait(5000);
        }
    }
    std::string Out() const { return Read(out_); }
    std::string Err() const { return Read(err_); }
    // Waits until stdout holds `text` (false on timeout, or when the child ended without it).
    bool WaitForOut(const std::string& text, int timeout_ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            if (Out().find(text) != std::string::npos) return true;
            if (Wait(0)) return Out().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string out_;
    std::string err_;
};

// A loopback UDP port that nothing holds right now (the kernel's pick).
inline int FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace net_test
