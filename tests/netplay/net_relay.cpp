// A UDP relay for network tests, on loopback only: datagrams from the first client that
// writes to 127.0.0.1:LISTEN go to 127.0.0.1:TARGET and the answers go back, each one held
// for DELAY to DELAY + JITTER ms (so later ones may overtake earlier ones) or dropped with
// LOSS per cent. Ends by itself after SECONDS, or on SIGTERM.
//   net_relay LISTEN TARGET DELAY_MS JITTER_MS LOSS_PERCENT SEED SECONDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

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

struct Held {
    int fd;
    sockaddr_in to;
    std::vector<unsigned char> bytes;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: net_relay LISTEN TARGET DELAY_MS JITTER_MS LOSS_PERCENT SEED SECONDS\n");
        return 2;
    }
    const int listen_port = std::atoi(argv[1]);
    const int target_port = std::atoi(argv[2]);
    const int delay = std::atoi(argv[3]);
    const int jitter = std::atoi(argv[4]);
    const int loss = std::atoi(argv[5]);
    std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[6])));
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[7]));
    std::signal(SIGTERM, [](int) { g_stop = 1; });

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

    while (!g_stop && Clock::now() < end) {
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
            }
            if (percent(rng) < loss) continue;
            const auto due = Clock::now() + std::chrono::milliseconds(delay + spread(rng));
            Held h{i == 0 ? inside : outside, i == 0 ? target : client, {buffer, buffer + n}};
            held.emplace(due, std::move(h));
        }
        const auto now = Clock::now();
        while (!held.empty() && held.begin()->first <= now) {
            const Held& h = held.begin()->second;
            ::sendto(h.fd, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&h.to), sizeof h.to);
            held.erase(held.begin());
        }
    }
    ::close(outside);
    ::close(inside);
    return 0;
}
