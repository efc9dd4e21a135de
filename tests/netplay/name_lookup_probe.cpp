// Looks up a name against a name server that never answers, in a network and mount
// namespace of its own: its /etc/resolv.conf is RESOLV_CONF (naming 127.0.0.1), and port 53
// of its own loopback is a socket that reads the question and says nothing.
//   name_lookup_probe RESOLV_CONF
// Lines on stdout: "query_seen 0|1", "pending_after_ms N", "longest_poll_us N",
// "abandon_us N", "refused_after N REASON"; exit 0. Exit 77 with "skip REASON" when this
// machine gives it no namespaces.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"

namespace {

using Clock = std::chrono::steady_clock;

int skip(const char* what) {
    std::printf("skip %s: %s\n", what, std::strerror(errno));
    return 77;
}

bool write_file(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

long long us_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // Root needs no user namespace (and gets none inside a chroot); anyone else becomes root
    // of one.
    const bool root = ::geteuid() == 0;
    if (::unshare((root ? 0 : CLONE_NEWUSER) | CLONE_NEWNS | CLONE_NEWNET) != 0) return skip("unshare");
    if (!root) {
        write_file("/proc/self/setgroups", "deny");
        if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return skip("uid_map");
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return skip("private mounts");
    if (::mount(argv[1], "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) return skip("bind resolv.conf");
    // The new namespace's loopback starts down.
    const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    if (control < 0 || ::ioctl(control, SIOCSIFFLAGS, &lo) != 0) return skip("loopback up");
    ::close(control);

    const int server = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return skip("port 53");

    // Poll as a game does, a frame at a time, for a second and a half.
    platform::NameLookupRef lookup = platform::start_name_lookup("a-host.brakmoor.test");
    long long longest_poll = 0;
    bool pending = true;
    const auto start = Clock::now();
    for (int frame = 0; frame < 90 && pending; ++frame) {
        const auto before = Clock::now();
        pending = platform::poll_name_lookup(lookup).state == platform::NameLookupResult::State::pending;
        longest_poll = std::max(longest_poll, us_since(before));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    char question[512];
    const bool seen = ::recv(server, question, sizeof question, 0) > 0;
    std::printf("query_seen %d\n", seen ? 1 : 0);
    std::printf("pending_after_ms %lld\n", pending ? us_since(start) / 1000 : -1LL);
    std::printf("longest_poll_us %lld\n", longest_poll);
    // Esc: the game drops its lookup.
    const auto before_abandon = Clock::now();
    lookup.reset();
    std::printf("abandon_us %lld\n", us_since(before_abandon));

    // A player who tries again and again: the abandoned lookups still wait on the server, and
    // soon a new one is refused at once rather than another thread started.
    std::vector<platform::NameLookupRef> more;
    for (int tries = 1; tries <= 64; ++tries) {
        const auto before = Clock::now();
        more.push_back(platform::start_name_lookup("another-host.brakmoor.test"));
        const platform::NameLookupResult r = platform::poll_name_lookup(more.back());
        if (r.state == platform::NameLookupResult::State::failed) {
            std::printf("refused_after %d %lld %s\n", tries, us_since(before), r.why.c_str());
            break;
        }
    }
    std::fflush(stdout);
    // The workers still wait on the silent server; the process ends without them.
    std::_Exit(0);
}
