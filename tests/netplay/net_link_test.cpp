// The network link itself, a host and a joiner in this process, through the tests' own relay
// on loopback: outages shorter than the silence watch pass and the link carries on; a longer
// one ends both sides together; a side whose way in alone is cut tells the other as it goes;
// a quiet game's link stays up on keep-alives; a joiner hears only the host it called.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "platform/net.h"
#include "support/scratch_dir.h"

namespace {

using net_test::Child;
using net_test::FreeUdpPort;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One end of the link, playing the part of a game: when `talking`, a small unreliable packet
// every frame, like the keys of a match.
struct Side {
    platform::NetLinkRef link;
    bool connected = false;
    std::optional<platform::NetEnd> end;
    std::optional<Clock::time_point> ended_at;
    std::optional<Clock::time_point> heard_at;  // the last packet of the game's own
    int received = 0;

    void Frame(bool talking) {
        if (end) return;
        for (int events = 0; events < 1000; ++events) {
            platform::NetEvent e = platform::net_poll(link);
            if (e.kind == platform::NetEvent::Kind::none) break;
            if (e.kind == platform::NetEvent::Kind::connected) connected = true;
            if (e.kind == platform::NetEvent::Kind::received) {
                ++received;
                heard_at = Clock::now();
            }
            if (e.kind == platform::NetEvent::Kind::ended) {
                end = e.end;
                ended_at = Clock::now();
                return;
            }
        }
        if (talking && connected) {
            const std::uint8_t keys[6] = {'k', 'e', 'y', 's', 0, 1};
            platform::net_send(link, keys, sizeof keys, false);
        }
    }
};

class NetLink : public ::testing::Test {
protected:
    // A host, a relay in front of it that cuts for `cut_ms` on SIGUSR1, and a joiner
    // through the relay, connected.
    void Start(int cut_ms, bool one_way, const std::vector<std::string>& spoil = {}) {
        ASSERT_TRUE(dir_.ok());
        const int host_port = FreeUdpPort();
        const int relay_port = FreeUdpPort();
        std::string why;
        host_.link = platform::net_host(host_port, &why);
        ASSERT_TRUE(host_.link) << why;
        std::vector<std::string> args = {NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port),
                                         "5", "2", "0", "3", "120", "--cut=" + std::to_string(cut_ms)};
        if (one_way) args.push_back("--one-way");
        args.insert(args.end(), spoil.begin(), spoil.end());
        relay_.emplace(args, dir_.path(), "relay");
        ASSERT_TRUE(relay_->WaitForOut("relay ready", 10000));
        join_.link = platform::net_join("127.0.0.1", relay_port, &why);
        ASSERT_TRUE(join_.link) << why;
        Run(5000, true, [&] { return host_.connected && join_.connected; });
        ASSERT_TRUE(host_.connected && join_.connected);
    }
    // Plays frames of about 16 ms for at most `ms`, until `done`.
    template <class Done>
    void Run(int ms, bool talking, Done done) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until && !done()) {
            host_.Frame(talking);
            join_.Frame(talking);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    void Cut() { ::kill(relay_->pid(), SIGUSR1); }

    ScratchDir dir_;
    std::optional<Child> relay_;
    Side host_;
    Side join_;
};

// Outages shorter than the silence watch: the link carries on, and the game's packets come
// through again soon after the link is mended (the time is printed for the record).
TEST_F(NetLink, AnOutageShorterThanTheSilenceWatchPasses) {
    for (const int cut_ms : {2000, 5000}) {
        SCOPED_TRACE(cut_ms);
        host_ = {};
        join_ = {};
        relay_.reset();
        Start(cut_ms, false);
        Run(500, true, [] { return false; });
        Cut();
        ASSERT_TRUE(relay_->WaitForOut("cut", 2000));
        Run(cut_ms + 3000, true, [&] { return relay_->Out().find("mended") != std::string::npos; });
        ASSERT_NE(relay_->Out().find("mended"), std::string::npos);
        const auto mended = Clock::now();
        const auto heard_again = [&](const Side& side) { return side.heard_at && *side.heard_at >= mended; };
        Run(4000, true, [&] { return heard_again(host_) && heard_again(join_); });
        EXPECT_FALSE(host_.end) << "the host's link ended";
        EXPECT_FALSE(join_.end) << "the joiner's link ended";
        ASSERT_TRUE(heard_again(host_) && heard_again(join_));
        std::printf("after a %d ms outage: the game's packets through again %lld ms after the link was mended\n",
                    cut_ms, MsSince(mended));
        // A further second of play on the mended link, still up on both sides.
        Run(1000, true, [] { return false; });
        EXPECT_FALSE(host_.end);
        EXPECT_FALSE(join_.end);
    }
}

// Longer than the watch: both sides end with `lost`, within a second of each other, and
// within twelve seconds of the cut.
TEST_F(NetLink, AnOutageLongerThanTheWatchEndsBothSidesTogether) {
    Start(11000, false);
    Run(300, true, [] { return false; });
    const auto cut = Clock::now();
    Cut();
    Run(14000, true, [&] { return host_.end && join_.end; });
    ASSERT_TRUE(host_.end && join_.end) << "after " << MsSince(cut) << " ms";
    EXPECT_EQ(*host_.end, platform::NetEnd::lost);
    EXPECT_EQ(*join_.end, platform::NetEnd::lost);
    const auto host_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*host_.ended_at - cut).count();
    const auto join_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*join_.ended_at - cut).count();
    std::printf("lost after %lld ms (host) and %lld ms (joiner)\n", static_cast<long long>(host_ms),
                static_cast<long long>(join_ms));
    // Not before the watch runs out (less what was in flight at the cut), not long after.
    EXPECT_GE(host_ms, platform::kNetSilenceMs - 200);
    EXPECT_GE(join_ms, platform::kNetSilenceMs - 200);
    EXPECT_LE(host_ms, 12000);
    EXPECT_LE(join_ms, 12000);
    EXPECT_LE(std::abs(host_ms - join_ms), 1000);
}

// Only the way to the host is cut: the host finds the joiner silent and says so as it goes,
// so the joiner, which still hears the host, ends at once rather than a watch later.
TEST_F(NetLink, TheSideThatFindsTheLinkLostTellsTheOther) {
    Start(30000, true);
    Run(300, true, [] { return false; });
    const auto cut = Clock::now();
    Cut();
    Run(14000, true, [&] { return host_.end && join_.end; });
    ASSERT_TRUE(host_.end) << "the host never found the joiner silent";
    ASSERT_TRUE(join_.end) << "the joiner never heard that the host left";
    EXPECT_EQ(*host_.end, platform::NetEnd::lost);
    EXPECT_EQ(*join_.end, platform::NetEnd::lost);
    const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(*join_.ended_at - *host_.ended_at).count();
    EXPECT_LE(std::abs(apart), 1000) << "the joiner ended " << apart << " ms after the host";
    EXPECT_LE(MsSince(cut), 13000);
}

// Through a link that loses, doubles and reorders datagrams: the reliable messages arrive
// each once and in order, the unreliable ones never twice.
TEST_F(NetLink, ReliableMessagesArriveOnceAndInOrderUnreliableOnesNeverTwice) {
    Start(1000, false, {"--duplicate=20", "--reorder=20"});
    std::vector<int> reliable_seen;
    std::vector<int> unreliable_seen;
    constexpr int kEach = 150;
    int sent = 0;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && (static_cast<int>(reliable_seen.size()) < kEach || sent < kEach)) {
        if (sent < kEach) {
            const std::uint8_t reliable[3] = {'R', static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)};
            const std::uint8_t unreliable[3] = {'U', static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)};
            platform::net_send(join_.link, reliable, sizeof reliable, true);
            platform::net_send(join_.link, unreliable, sizeof unreliable, false);
            ++sent;
        }
        join_.Frame(false);
        for (int events = 0; events < 1000; ++events) {
            platform::NetEvent e = platform::net_poll(host_.link);
            if (e.kind == platform::NetEvent::Kind::none) break;
            ASSERT_NE(e.kind, platform::NetEvent::Kind::ended);
            if (e.kind != platform::NetEvent::Kind::received || e.data.size() != 3) continue;
            const int number = (e.data[1] << 8) | e.data[2];
            (e.data[0] == 'R' ? reliable_seen : unreliable_seen).push_back(number);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    std::vector<int> in_order(kEach);
    for (int i = 0; i < kEach; ++i) in_order[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(reliable_seen, in_order);
    std::vector<int> sorted = unreliable_seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an unreliable packet came twice";
    EXPECT_GT(unreliable_seen.size(), static_cast<std::size_t>(kEach / 2));
}

// A game that sends nothing for longer than the watch (a long stay on a screen that says
// nothing): the link stays up on its keep-alives, which arrive as nothing at all; their
// cost each way is printed for the record.
TEST_F(NetLink, AQuietLinkStaysUpOnKeepAlivesThatNobodySees) {
    Start(1000, false);
    Run(500, false, [] { return false; });
    host_.received = 0;
    join_.received = 0;
    const platform::NetTraffic host_before = platform::net_traffic(host_.link);
    const platform::NetTraffic join_before = platform::net_traffic(join_.link);
    const auto start = Clock::now();
    Run(platform::kNetSilenceMs + 2000, false, [] { return false; });
    const double seconds = static_cast<double>(MsSince(start)) / 1000.0;
    EXPECT_FALSE(host_.end);
    EXPECT_FALSE(join_.end);
    EXPECT_EQ(host_.received, 0);
    EXPECT_EQ(join_.received, 0);
    const platform::NetTraffic host_after = platform::net_traffic(host_.link);
    const platform::NetTraffic join_after = platform::net_traffic(join_.link);
    const auto host_rate = static_cast<double>(host_after.sent - host_before.sent) / seconds;
    const auto join_rate = static_cast<double>(join_after.sent - join_before.sent) / seconds;
    std::printf("a quiet link sends %.0f bytes a second host to joiner, %.0f joiner to host (UDP payload)\n",
                host_rate, join_rate);
    EXPECT_GT(host_rate, 0.0);
    EXPECT_GT(join_rate, 0.0);
    // And the game's own packets still come through afterwards.
    Run(2000, true, [&] { return host_.received > 0 && join_.received > 0; });
    EXPECT_GT(host_.received, 0);
    EXPECT_GT(join_.received, 0);
}

}  // namespace

namespace {

// A joiner still calling a host that has not answered: a stranger who reaches the joiner's
// own port is neither taken for the host nor let in.
TEST(NetJoin, AStrangerOnTheJoinersPortIsNotTakenForTheHost) {
    // The "host": a socket that reads and never answers.
    const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size);
    std::string why;
    Side join;
    join.link = platform::net_join("127.0.0.1", ntohs(at.sin_port), &why);
    ASSERT_TRUE(join.link) << why;
    join.Frame(false);
    const int join_port = platform::net_local_port(join.link);
    ASSERT_GT(join_port, 0);
    Side stranger;
    stranger.link = platform::net_join("127.0.0.1", join_port, &why);
    ASSERT_TRUE(stranger.link) << why;
    for (int frame = 0; frame < 90; ++frame) {
        join.Frame(false);
        stranger.Frame(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_FALSE(join.connected) << "the joiner took the stranger for its host";
    EXPECT_FALSE(stranger.connected) << "the stranger got in";
    EXPECT_FALSE(join.end) << "the joiner still waits for its host";
    ::close(silent);
}

}  // namespace
