// A UDP relay for network tests, on loopback only: datagrams from the first client that
// writes to 127.0.0.1:LISTEN go to 127.0.0.1:TARGET and the answers go back, each one held
// for DELAY to DELAY + JITTER ms (so later ones may overtake earlier ones) or dropped with
// LOSS per cent. Ends by itself after SECONDS, or on SIGTERM.
//   net_relay LISTEN TARGET DELAY_MS JITTER_MS LOSS_PERCENT SEED SECONDS [OPTION...]
// Options:
//   --duplicate=P  sends P per cent of the datagrams twice
//   --reorder=P    holds P per cent back long enough for the next ones to overtake them
//   --cut=MS       each SIGUSR1 cuts the link both ways for MS milliseconds: what arrives
//                  meanwhile is dropped ("cut" and "mended" lines on stdout)
//   --one-way      a cut drops only what goes to the target; the answers still come back
//   --batch=MS     for the first 4 * MS, what goes to the client is held until the next
//                  multiple of MS since the start, and then sent all together (after the
//                  delay): messages sent apart arrive in one go
//   --report=MS    every MS milliseconds prints "report MICROSECONDS BYTES_TO_TARGET
//                  BYTES_TO_CLIENT", the bytes sent on so far, on the steady clock that
//                  every process on this machine shares (as "mended at MICROSECONDS" is)
// It prints "client port PORT" when the client first writes (the port the client's game
// listens on). On its way out it prints "bytes TO_TARGET TO_CLIENT DATAGRAMS_TO_TARGET DATAGRAMS_TO_CLIENT".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <random>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_cuts = 0;  // SIGUSR1s received

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundSocket(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = Loopback(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        std::perror("net_relay: bind");
        std::exit(1);
    }
    return fd;
}

long long Microseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

struct Held {
    int fd;
    sockaddr_in to;
    std::vector<unsigned char> bytes;
};

}  // namespace

// The value of "--NAME=VALUE" when `arg` is that option.
bool Option(const char* arg, const char* name, int& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (std::strncmp(arg, prefix.c_str(), prefix.size()) != 0) return false;
    value = std::atoi(arg + prefix.size());
    return true;
}

int main(int argc, char** argv) {
    int duplicate = 0;
    int reorder = 0;
    int cut_ms = 0;
    int batch_ms = 0;
    int report_ms = 0;
    bool one_way = false;
    bool usable = argc >= 8;
    for (int i = 8; usable && i < argc; ++i) {
        const bool flag = std::strcmp(argv[i], "--one-way") == 0;
        one_way = one_way || flag;
        usable = flag || Option(argv[i], "duplicate", duplicate) || Option(argv[i], "reorder", reorder) ||
                 Option(argv[i], "cut", cut_ms) || Option(argv[i], "batch", batch_ms) ||
                 Option(argv[i], "report", report_ms);
    }
    if (!usable) {
        std::fprintf(stderr,
                     "usage: net_relay LISTEN TARGET DELAY_MS JITTER_MS LOSS_PERCENT SEED SECONDS"
                     " [--duplicate=P] [--reorder=P] [--cut=MS] [--one-way] [--batch=MS] [--report=MS]\n");
        return 2;
    }
    const int listen_port = std::atoi(argv[1]);
    const int target_port = std::atoi(argv[2]);
    const int delay = std::atoi(argv[3]);
    const int jitter = std::atoi(argv[4]);
    const int loss = std::atoi(argv[5]);
    std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[6])));
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(std::atoi(argv[7]));
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGUSR1, [](int) { g_cuts = g_cuts + 1; });

    // One socket faces the client, another (its own port) faces the target.
    const int outside = BoundSocket(listen_port);
    const int inside = BoundSocket(0);
    const sockaddr_in target = Loopback(target_port);
    sockaddr_in client{};
    bool have_client = false;
    std::multimap<Clock::time_point, Held> held;
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> spread(0, jitter);
    std::printf("relay ready\n");
    std::fflush(stdout);
    int cuts_seen = 0;
    Clock::time_point mended{};  // the link is cut until then
    bool cut = false;
    std::uint64_t bytes[2] = {0, 0};      // to the target, to the client
    std::uint64_t datagrams[2] = {0, 0};
    Clock::time_point next_report = start;

    while (!g_stop && Clock::now() < end) {
        if (report_ms > 0 && Clock::now() >= next_report) {
            next_report += std::chrono::milliseconds(report_ms);
            std::printf("report %lld %llu %llu\n", Microseconds(Clock::now()), static_cast<unsigned long long>(bytes[0]),
                        static_cast<unsigned long long>(bytes[1]));
            std::fflush(stdout);
        }
        if (cuts_seen != g_cuts) {
            cuts_seen = g_cuts;
            mended = Clock::now() + std::chrono::milliseconds(cut_ms);
            cut = true;
            std::printf("cut\n");
            std::fflush(stdout);
        }
        if (cut && Clock::now() >= mended) {
            cut = false;
            std::printf("mended at %lld\n", Microseconds(Clock::now()));
            std::fflush(stdout);
        }
        pollfd fds[2] = {{outside, POLLIN, 0}, {inside, POLLIN, 0}};
        ::poll(fds, 2, 1);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            unsigned char buffer[65536];
            sockaddr_in from{};
            socklen_t from_size = sizeof from;
            const ssize_t n = ::recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                         &from_size);
            if (n < 0) continue;
            if (i == 0 && !have_client) {
                client = from;
                have_client = true;
                std::printf("client port %d\n", ntohs(client.sin_port));
                std::fflush(stdout);
            }
            if (i == 1 && !have_client) continue;
            if (cut && (i == 0 || !one_way)) continue;
            if (percent(rng) < loss) continue;
            int wait_ms = delay + spread(rng);
            if (percent(rng) < reorder) wait_ms += 2 * (delay + jitter) + 20;

            const int copies = percent(rng) < duplicate ? 2 : 1;
            for (int copy = 0; copy < copies; ++copy) {
                Held h{i == 0 ? inside : outside, i == 0 ? target : client, {buffer, buffer + n}};
                Clock::time_point due = Clock::now() + std::chrono::milliseconds(wait_ms + copy);
                if (i == 1 && batch_ms > 0 && Clock::now() - start < 4 * std::chrono::milliseconds(batch_ms)) {
                    // The end of this batch, the same instant for all of it (kept in order).
                    const auto batch = std::chrono::milliseconds(batch_ms);
                    due = start + ((Clock::now() - start) / batch + 1) * batch + std::chrono::milliseconds(delay);
                }
                held.emplace(due, std::move(h));
            }
        }
        const auto now = Clock::now();
        while (!held.empty() && held.begin()->first <= now) {
            const Held& h = held.begin()->second;
            ::sendto(h.fd, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&h.to), sizeof h.to);
            const int way = h.fd == inside ? 0 : 1;
            bytes[way] += h.bytes.size();
            ++datagrams[way];
            held.erase(held.begin());
        }
    }
    std::printf("bytes %llu %llu %llu %llu\n", static_cast<unsigned long long>(bytes[0]),
                static_cast<unsigned long long>(bytes[1]), static_cast<unsigned long long>(datagrams[0]),
                static_cast<unsigned long long>(datagrams[1]));
    std::fflush(stdout);
    ::close(outside);
    ::close(inside);
    return 0;
}
