// Runs a check as an ordinary user. Root opens a file whatever its mode says, so a check
// that a read-only or unreadable file is treated as such proves nothing as root: the check
// runs in a child process that has given up root for `nobody` (or, when the tests do not
// run as root, as the user itself). The files it reaches must be open to that user: a
// scratch directory is made so with `open_to_everyone`.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

namespace ordinary_user {

// Lets every user into `dir` and read it, as an installed game's directory is.
inline bool open_to_everyone(const std::string& dir) { return ::chmod(dir.c_str(), 0755) == 0; }

// Gives up root for nobody; a process that is not root is an ordinary user already.
// Returns what went wrong, or nothing.
inline std::string become_ordinary() {
    if (::geteuid() != 0) return "";
    uid_t uid = 65534;  // nobody's number on Debian, should the name be missing
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        return std::string("cannot become nobody: ") + std::strerror(errno);
    }
    return "";
}

// Runs `prepare` and then, when it went well, `check` in a child process and returns what
// went wrong: "" when both held. Each returns a std::string, empty when it went well, else
// what went wrong (gtest's EXPECT and ASSERT would be lost in the child); a throw is a
// failure too. The child reports through a pipe and never returns into the test.
template <class Prepare, class Check>
std::string in_child(Prepare&& prepare, Check&& check) {
    int report[2];
    if (::pipe(report) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        ::close(report[0]);
        std::string failure;
        try {
            failure = prepare();
            if (failure.empty()) failure = check();
        } catch (const std::exception& e) {
            failure = std::string("it threw: ") + e.what();
        } catch (...) {
            failure = "it threw";
        }
        const ssize_t written = ::write(report[1], failure.data(), failure.size());
        (void)written;
        // Straight out: the test's objects are the parent's to destroy.
        ::_exit(0);
    }
    ::close(report[1]);
    std::string failure;
    char chunk[256];
    for (;;) {
        const ssize_t got = ::read(report[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        failure.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return "the child ended abnormally (an uncaught exception aborts)";
    return failure;
}

// Runs `check` in a child process as an ordinary user, as in_child runs it.
template <class Check>
::testing::AssertionResult run(Check&& check) {
    const std::string failure = in_child(become_ordinary, std::forward<Check>(check));
    if (failure.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "as an ordinary user: " << failure;
}

}  // namespace ordinary_user
