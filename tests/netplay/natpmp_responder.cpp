// A stand-in home router for the port-mapping tests: answers NAT-PMP on ADDRESS:5351 inside
// a network namespace the test made, as told by MODE, and logs every question on stdout:
// "address?" and "map udp PRIVATE PUBLIC LIFETIME". Ends after 30 s or on SIGTERM.
//   natpmp_responder MODE ADDRESS
// Modes: answer (public address 203.0.113.7, the port asked for), other_port (the router
// picks 40000), silent (reads and never answers), refuse (result 2, not authorised),
// garbage (junk before every true answer), private (its own address is 10.1.2.3),
// wrong_port (maps some other private port), short_lease (grants 2 s whatever is asked).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void put32(std::vector<unsigned char>& b, unsigned v) {
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(5351);
    if (fd < 0 || inet_pton(AF_INET, argv[2], &at.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::perror("natpmp_responder: bind");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    unsigned epoch = 1000;
    std::mt19937 rng(5);
    while (!g_stop && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        unsigned char q[64];
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        const ssize_t n = ::recvfrom(fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
        if (n < 2 || q[0] != 0) continue;
        const auto reply = [&](const std::vector<unsigned char>& bytes) {
            ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), from_size);
        };
        const unsigned op = q[1];
        std::vector<unsigned char> answer{0, static_cast<unsigned char>(128 + op)};
        put16(answer, mode == "refuse" ? 2 : 0);
        put32(answer, epoch++);
        if (op == 0) {
            std::printf("address?\n");
            in_addr address{};
            inet_pton(AF_INET, mode == "private" ? "10.1.2.3" : "203.0.113.7", &address);
            const auto* a = reinterpret_cast<const unsigned char*>(&address.s_addr);
            answer.insert(answer.end(), a, a + 4);
        } else if (op == 1 && n >= 12) {
            const unsigned private_port = (q[4] << 8) | q[5];
            const unsigned public_port = (q[6] << 8) | q[7];
            const unsigned lifetime = (static_cast<unsigned>(q[8]) << 24) | (q[9] << 16) | (q[10] << 8) | q[11];
            std::printf("map udp %u %u %u\n", private_port, public_port, lifetime);
            put16(answer, mode == "wrong_port" ? private_port + 1 : private_port);
            put16(answer, lifetime == 0 ? 0 : mode == "other_port" ? 40000 : public_port);
            put32(answer, mode == "short_lease" && lifetime != 0 ? 2 : lifetime);
        } else {
            continue;
        }
        std::fflush(stdout);
        if (mode == "silent") continue;
        if (mode == "garbage") {
            // Short, wrong version, an answer to an unknown question, the other kind of answer.
            reply({0});
            reply({1, static_cast<unsigned char>(128 + op), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            reply({0, 200, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
            std::vector<unsigned char> other{0, static_cast<unsigned char>(op == 0 ? 129 : 128), 0, 0, 0, 0, 0, 9};
            other.resize(op == 0 ? 16 : 12, 0xee);
            reply(other);
            std::vector<unsigned char> long_one(answer);
            long_one.resize(600, 0x55);
            reply(long_one);
            // And a handful of random ones that look like answers at first sight.
            for (int i = 0; i < 20; ++i) {
                std::vector<unsigned char> junk(std::uniform_int_distribution<std::size_t>(0, 20)(rng));
                for (unsigned char& c : junk) c = static_cast<unsigned char>(rng());
                if (junk.size() > 0) junk[0] = 0;
                if (junk.size() > 1) junk[1] = static_cast<unsigned char>(128 + rng() % 4);
                if (junk.size() == 12 || junk.size() == 16) junk.push_back(0);
                reply(junk);
            }
        }
        reply(answer);
    }
    ::close(fd);
    return 0;
}
