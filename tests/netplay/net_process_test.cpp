// Two real network games in two processes on this machine, joined over loopback directly
// or through a relay that delays, reorders and drops datagrams: they confirm the same match
// frame by frame and end it alike; a killed side is noticed; a wrong version, a build that
// computes differently, a third player and garbage get their answers and break nothing.
#include <arpa/inet.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "child.h"
#include "namespaces.h"
#include "netplay/net_state.h"
#include "netplay/packet.h"
#include "netplay/session.h"
#include "assets/assets.h"
#include "replay/replay.h"
#include "platform/headless_control.h"
#include "platform/net.h"
#include "support/map_files.h"
#include "support/scratch_dir.h"

namespace {

using net_test::Child;
using net_test::FreeUdpPort;
using Clock = std::chrono::steady_clock;

constexpr int kMatchTimeoutMs = 240000;

// An open field walled round: the tanks meet soon and a match is over in a minute or two.
std::string DuelMap() { return mapfiles::walled_field(); }

// `count` datagrams of random bytes (1 to 1400 of them, from `seed`) to `port` on
// loopback: not ENet, not anything.
void SendJunk(int port, int count, unsigned seed) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> junk(static_cast<std::size_t>(rng() % 1400 + 1));
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        ::sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ::close(fd);
}

// "confirmed MATCH FRAME HASH" lines: the hash of each (match, frame).
std::map<std::pair<int, std::uint32_t>, std::string> Confirmed(const std::string& out) {
    std::map<std::pair<int, std::uint32_t>, std::string> hashes;
    std::istringstream lines(out);
    std::string word;
    while (lines >> word) {
        if (word != "confirmed") continue;
        int match = 0;
        std::uint32_t frame = 0;
        std::string hash;
        lines >> match >> frame >> hash;
        hashes[{match, frame}] = hash;
    }
    return hashes;
}

// The frames both sides confirmed, hash for hash: fails at the first frame whose hashes
// differ and returns how many frames were compared.
std::size_t CompareConfirmed(const std::map<std::pair<int, std::uint32_t>, std::string>& host_hashes,
                             const std::map<std::pair<int, std::uint32_t>, std::string>& join_hashes) {
    std::size_t compared = 0;
    for (const auto& [key, hash] : host_hashes) {
        const auto theirs = join_hashes.find(key);
        if (theirs == join_hashes.end()) continue;
        EXPECT_EQ(hash, theirs->second) << "match " << key.first << " frame " << key.second;
        if (hash != theirs->second) break;
        ++compared;
    }
    return compared;
}

// The host asks no router for its port: the tests talk to loopback only.
std::vector<std::string> Peer(const std::string& role, int seed) {
    return {NET_PEER_PATH, role, "--seed=" + std::to_string(seed), "--no-port-mapping"};
}

class NetProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        dir_.write("map1.txt", DuelMap());
        host_port_ = FreeUdpPort();
        // The games keep their replays and records here, not in the home directory.
        ::setenv("XDG_DATA_HOME", (dir_.path() + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir_.path() + "/state").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_STATE_HOME");
    }
    // The bytes of every replay the games kept.
    std::vector<std::string> Replays() const {
        std::vector<std::string> all;
        const std::filesystem::path kept = dir_.path() + "/data/brakmoor/replays";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(kept, ignored)) {
            std::ifstream in(entry.path(), std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    std::string HostArg() const { return "--host=" + std::to_string(host_port_); }
    std::string JoinArg(int port) const { return "--join=127.0.0.1:" + std::to_string(port); }

    ScratchDir dir_;
    int host_port_ = 0;
};

struct LinkCase {
    const char* name;
    int delay_ms;   // each way
    int jitter_ms;  // added each way, 0..jitter
    int loss_percent;
    int matches;    // played one after the other, P on the host starting the next
};

class WholeMatch : public NetProcess, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(WholeMatch, BothSidesConfirmTheSameFramesAndEndAlike) {
    const LinkCase c = GetParam();
    const int relay_port = FreeUdpPort();
    std::vector<std::string> host_args = Peer(HostArg(), 1);
    host_args.push_back("--matches=" + std::to_string(c.matches));
    host_args.push_back("--record=" + dir_.file("mine.brakmoor-replay"));
    Child host(host_args, dir_.path(), "host");
    Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), std::to_string(c.delay_ms),
                 std::to_string(c.jitter_ms), std::to_string(c.loss_percent), "9", "280"},
                dir_.path(), "relay");
    ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
    Child join(Peer(JoinArg(relay_port), 2), dir_.path(), "join");

    const std::optional<int> host_status = host.Wait(kMatchTimeoutMs);
    const std::optional<int> join_status = join.Wait(30000);
    relay.Stop();
    ASSERT_TRUE(host_status) << "host still running\n" << host.Out().substr(0, 2000);
    ASSERT_TRUE(join_status) << "joiner still running";
    EXPECT_EQ(*host_status, 0) << host.Err();
    EXPECT_EQ(*join_status, 0) << join.Err();

    const auto host_hashes = Confirmed(host.Out());
    const auto join_hashes = Confirmed(join.Out());
    ASSERT_GT(host_hashes.size(), 300u);
    // Both saw the match end in the same frame: the same confirmed frames, hash for hash.
    EXPECT_EQ(host_hashes.size(), join_hashes.size());
    EXPECT_EQ(CompareConfirmed(host_hashes, join_hashes), host_hashes.size());
    // Every match was played, each from its frame 0.
    for (int m = 0; m < c.matches; ++m) EXPECT_TRUE(host_hashes.count({m, 0u})) << "match " << m;
    // Each side kept each match as a replay of its confirmed frames: the same file on both
    // sides, and one that plays again as the match it claims.
    const std::vector<std::string> replays = Replays();
    ASSERT_EQ(replays.size(), static_cast<std::size_t>(2 * c.matches));
    for (std::size_t i = 0; i < replays.size(); i += 2) {
        EXPECT_EQ(replays[i], replays[i + 1]);
        std::string why;
        const auto decoded = replay::Decode(
            std::span(reinterpret_cast<const std::uint8_t*>(replays[i].data()), replays[i].size()), &why);
        ASSERT_TRUE(decoded) << why;
        platform::headless::reset();
        register_embedded_images();
        EXPECT_TRUE(replay::Verify(*decoded, &why)) << why;
        EXPECT_EQ(decoded->end, replay::End::by_lives);
    }
    // With --record the last match is in the player's own file as well.
    std::ifstream mine(dir_.file("mine.brakmoor-replay"), std::ios::binary);
    const std::string recorded{std::istreambuf_iterator<char>(mine), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(recorded.empty());
    EXPECT_TRUE(std::find(replays.begin(), replays.end(), recorded) != replays.end());
    // The host left from the game-over screen; the other side was told.
    EXPECT_NE(join.Out().find("message The other player left"), std::string::npos) << join.Out().substr(0, 300);
    // Each side heard the match as a match at one keyboard sounds: shots, hits, both tanks'
    // engines, and the game-over sting.
    for (const Child* side : {&host, &join}) {
        for (const char* sound : {"sound incbin::shot", "sound incbin::explosion", "sound incbin::game_over"}) {
            EXPECT_NE(side->Out().find(sound), std::string::npos) << sound;
        }
        int green = 0, red = 0;
        const std::size_t at = side->Out().find("engine frames ");
        ASSERT_NE(at, std::string::npos);
        std::istringstream(side->Out().substr(at + 14)) >> green >> red;
        EXPECT_GT(green, 100);
        EXPECT_GT(red, 100);
    }
    std::printf("%s: %zu confirmed frames\n", c.name, host_hashes.size());
}

INSTANTIATE_TEST_SUITE_P(Links, WholeMatch,
                         ::testing::Values(LinkCase{"at_once_two_matches", 0, 0, 0, 2},
                                           LinkCase{"rtt100_jitter20_loss5", 40, 20, 5, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The link waits out ten seconds of silence (a passing outage) before it counts the other
// side lost.
TEST_F(NetProcess, ASideKilledMidMatchIsNoticedWithinTwelveSeconds) {
    Child host(Peer(HostArg(), 3), dir_.path(), "host");
    Child join(Peer(JoinArg(host_port_), 4), dir_.path(), "join");
    ASSERT_TRUE(join.WaitForOut("confirmed 0 200 ", 60000)) << join.Err();
    join.Kill(SIGKILL);
    const auto killed = Clock::now();
    ASSERT_TRUE(host.WaitForOut("message The connection to the other player was lost", 15000)) << host.Out().substr(0, 500);
    const auto noticed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
    EXPECT_LE(noticed_ms, 12000);
    std::printf("the host noticed the killed side after %lld ms\n", static_cast<long long>(noticed_ms));
    const std::optional<int> status = host.Wait(20000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// The link between two games is cut both ways mid-match. A cut shorter than the silence watch
// passes: both games play on past it and agree frame for frame. A longer one ends both with
// the same message, within a second of each other and twelve seconds of the cut.
class Outage : public NetProcess, public ::testing::WithParamInterface<int> {};

TEST_P(Outage, APassingCutIsPlayedThroughAndALongOneEndsBothTogether) {
    const int cut_ms = GetParam();
    const int relay_port = FreeUdpPort();
    Child host(Peer(HostArg(), 11), dir_.path(), "host");
    Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), "10", "5", "0", "7", "200",
                 "--cut=" + std::to_string(cut_ms)},
                dir_.path(), "relay");
    ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
    Child join(Peer(JoinArg(relay_port), 12), dir_.path(), "join");
    ASSERT_TRUE(join.WaitForOut("confirmed 0 200 ", 60000)) << join.Err();
    relay.Kill(SIGUSR1);
    const auto cut = Clock::now();
    const std::string lost = "message The connection to the other player was lost";
    if (cut_ms < platform::kNetSilenceMs) {
        // For the record: how soon after the link is mended the host confirms frames again.
        const auto last_frame = [&] {
            const auto hashes = Confirmed(host.Out());
            return hashes.empty() ? 0u : hashes.rbegin()->first.second;
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(cut_ms / 2));
        const std::uint32_t stalled_at = last_frame();
        ASSERT_TRUE(relay.WaitForOut("mended", cut_ms + 5000));
        const auto mended = Clock::now();
        for (int polls = 0; polls < 500 && last_frame() == stalled_at; ++polls) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::printf("after a %d ms cut the host confirmed frame %u again %lld ms after the link was mended\n", cut_ms,
                    stalled_at,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mended).count()));
        // A second of play after the stall on both sides, or a match that came to its end
        // (the tanks meet soon in this arena).
        const std::string again = "confirmed 0 " + std::to_string(stalled_at + 60) + " ";
        for (Child* side : {&host, &join}) {
            if (side->WaitForOut(again, 20000)) continue;
            const std::optional<int> ended = side->Wait(0);
            ASSERT_TRUE(ended && *ended == 0) << side->Out().substr(side->Out().size() - std::min<std::size_t>(side->Out().size(), 500));
        }
        EXPECT_EQ(host.Out().find(lost), std::string::npos);
        EXPECT_EQ(join.Out().find(lost), std::string::npos);
        const auto host_hashes = Confirmed(host.Out());
        const auto join_hashes = Confirmed(join.Out());
        EXPECT_GT(CompareConfirmed(host_hashes, join_hashes), static_cast<std::size_t>(stalled_at));
        return;
    }
    ASSERT_TRUE(host.WaitForOut(lost, 14000)) << host.Out().substr(0, 500);
    const auto host_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cut).count();
    ASSERT_TRUE(join.WaitForOut(lost, 1500)) << join.Out().substr(0, 500);
    const auto join_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cut).count();
    std::printf("after a %d ms cut both games said the link was lost, %lld and %lld ms after it\n", cut_ms,
                static_cast<long long>(host_ms), static_cast<long long>(join_ms));
    EXPECT_LE(host_ms, 12000);
    EXPECT_LE(join_ms, 12000);
}

INSTANTIATE_TEST_SUITE_P(Cuts, Outage, ::testing::Values(2000, 5000, 11000),
                         [](const auto& param_info) { return "ms" + std::to_string(param_info.param); });

// Two games that compute a frame differently: both stop the match naming the same frame,
// end with the desync status, and each leaves a record holding both sides' keys up to that
// frame, the same on both machines.
TEST_F(NetProcess, GamesThatDisagreeStopAtTheSameFrameAndLeaveTheKeys) {
    std::vector<std::string> join_args = Peer(JoinArg(host_port_), 6);
    join_args.push_back("--drift-at=120");
    Child host(Peer(HostArg(), 5), dir_.path(), "host");
    Child join(join_args, dir_.path(), "join");
    const std::optional<int> host_status = host.Wait(60000);
    const std::optional<int> join_status = join.Wait(20000);
    ASSERT_TRUE(host_status) << "host still running\n" << host.Out().substr(0, 1000);
    ASSERT_TRUE(join_status) << "joiner still running\n" << join.Out().substr(0, 1000);
    EXPECT_EQ(*host_status, 8) << host.Err();
    EXPECT_EQ(*join_status, 8) << join.Err();

    // "message The two games disagree about frame F: the match is stopped"
    const auto frame_named = [](const std::string& out) -> long {
        const std::string said = "message The two games disagree about frame ";
        const std::size_t at = out.find(said);
        return at == std::string::npos ? -1 : std::stol(out.substr(at + said.size()));
    };
    const long frame = frame_named(host.Out());
    ASSERT_GE(frame, 0) << host.Out().substr(0, 2000);
    EXPECT_EQ(frame_named(join.Out()), frame);
    // The drift starts once the joiner has confirmed frame 120, so no frame before it can
    // differ; the hashes go every 30 frames.
    EXPECT_GE(frame, 120);
    EXPECT_LE(frame, 400);

    // Each side's record, found under the state directory the test gave them.
    std::map<std::string, std::map<std::string, std::string>> records;  // side -> field -> value
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir_.path() + "/state/brakmoor", ignored)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::map<std::string, std::string> fields;
        std::string line;
        while (std::getline(in, line) && !line.starts_with("map bytes")) {
            for (const char* name : {"this side ", "desync frame ", "green ", "red "}) {
                if (line.starts_with(name)) fields[name] = line.substr(std::string(name).size());
            }
        }
        records[fields["this side "]] = fields;
    }
    ASSERT_EQ(records.size(), 2u) << "one record from each side";
    const auto& green_side = records["green"];
    const auto& red_side = records["red"];
    EXPECT_EQ(green_side.at("desync frame "), std::to_string(frame));
    EXPECT_EQ(red_side.at("desync frame "), std::to_string(frame));
    // Both sides' keys, a hex digit a frame, agree on both machines up to the frame.
    for (const char* key : {"green ", "red "}) {
        const std::string& a = green_side.at(key);
        const std::string& b = red_side.at(key);
        ASSERT_GE(a.size(), static_cast<std::size_t>(frame)) << key;
        ASSERT_GE(b.size(), static_cast<std::size_t>(frame)) << key;
        EXPECT_EQ(a.substr(0, static_cast<std::size_t>(frame)), b.substr(0, static_cast<std::size_t>(frame))) << key;
        EXPECT_NE(a.find_first_not_of('0'), std::string::npos) << key << "keys were pressed";
    }
}

// The test's own side of a link: connects to the host and speaks the game's messages.
class FakeClient {
public:
    explicit FakeClient(int port) {
        std::string why;
        link_ = platform::net_join("127.0.0.1", port, &why);
        EXPECT_TRUE(link_) << why;
    }
    // Polls until connected or ended; the end, if any.
    platform::NetEnd Connect(int timeout_ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < until) {
            const platform::NetEvent e = platform::net_poll(link_);
            if (e.kind == platform::NetEvent::Kind::connected) return platform::NetEnd::none;
            if (e.kind == platform::NetEvent::Kind::ended) return e.end;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return platform::NetEnd::timed_out;
    }
    // How the link ended within the time (none when it did not).
    platform::NetEnd AwaitEnd(int timeout_ms) {
        platform::NetEnd end = platform::NetEnd::none;
        Pump(timeout_ms, [&] { return end != platform::NetEnd::none; }, [&](const platform::NetEvent& e) {
            if (e.kind == platform::NetEvent::Kind::ended) end = e.end;
        });
        return end;
    }
    // Keeps the link served (so the host hears us) until `done` or the time is up.
    void Pump(int timeout_ms, const std::function<bool()>& done,
              const std::function<void(const platform::NetEvent&)>& take = nullptr) {
        const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < until && !done()) {
            for (platform::NetEvent e = platform::net_poll(link_); e.kind != platform::NetEvent::Kind::none;
                 e = platform::net_poll(link_)) {
                if (take) take(e);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Send(const std::vector<std::uint8_t>& bytes) { platform::net_send(link_, bytes.data(), bytes.size(), true); }
    // The host's hello, when one comes within the time.
    std::optional<netplay::Hello> AwaitHello(int timeout_ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < until) {
            const platform::NetEvent e = platform::net_poll(link_);
            if (e.kind == platform::NetEvent::Kind::received) {
                const auto m = netplay::Decode(e.data.data(), e.data.size());
                if (m && std::holds_alternative<netplay::Hello>(*m)) return std::get<netplay::Hello>(*m);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    void Close() { platform::net_disconnect(link_, 200); }

private:
    platform::NetLinkRef link_;
};

struct RefusalCase {
    const char* name;
    const char* version;
    bool same_hash;
    const char* host_says;
};

class Refusal : public NetProcess, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, TheHostRefusesNamingTheReasonAfterGarbage) {
    const RefusalCase c = GetParam();
    platform::headless::reset();
    register_embedded_images();
    Child host(Peer(HostArg(), 5), dir_.path(), "host");
    FakeClient client(host_port_);
    ASSERT_EQ(client.Connect(20000), platform::NetEnd::none);
    // Garbage first, through the link as the game's own bytes would come: dropped, counted.
    std::mt19937 rng(3);
    for (int i = 0; i < 500; ++i) {
        std::vector<std::uint8_t> junk(static_cast<std::size_t>(rng() % 200 + 1));
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        client.Send(junk);
    }
    client.Send(netplay::Encode(netplay::Hello{netplay::kProtocolMagic, netplay::kProtocolVersion, c.version,
                                               c.same_hash ? netplay::DeterminismHash() : 42}));
    const std::optional<netplay::Hello> theirs = client.AwaitHello(10000);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->game_version, BRAKMOOR_VERSION);
    const std::string says = std::string("message ") + c.host_says;
    client.Pump(20000, [&] { return host.Out().find(says) != std::string::npos; });
    ASSERT_NE(host.Out().find(says), std::string::npos) << host.Out() << host.Err();
    client.Close();
    const std::optional<int> status = host.Wait(20000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 9) << host.Err();
    // Every one of the garbage packets was dropped and counted (none of these happens to be
    // a well-formed message).
    EXPECT_NE(host.Err().find("brakmoor: 500 malformed packets from the other side were dropped"), std::string::npos)
        << host.Err();
}

INSTANTIATE_TEST_SUITE_P(
    Handshakes, Refusal,
    ::testing::Values(RefusalCase{"other_version", "0.9", true,
                                  "Refused: the versions differ This game is version " BRAKMOOR_VERSION
                                  " (protocol 2) The other game is version 0.9 (protocol 2)"},
                      RefusalCase{"other_computation", BRAKMOOR_VERSION, false,
                                  "Refused: the two games compute matches differently"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NetProcess, AThirdPlayerIsTurnedAwayAndGarbageBreaksNothing) {
    Child host(Peer(HostArg(), 6), dir_.path(), "host");
    Child join(Peer(JoinArg(host_port_), 7), dir_.path(), "join");
    ASSERT_TRUE(join.WaitForOut("confirmed 0 100 ", 60000)) << join.Err();
    FakeClient third(host_port_);
    // The host takes the call only to say that it is busy.
    const platform::NetEnd end = third.Connect(10000);
    EXPECT_EQ(end == platform::NetEnd::none ? third.AwaitEnd(10000) : end, platform::NetEnd::busy);
    // Datagrams that are not ENet at all, straight at the host's port.
    SendJunk(host_port_, 3000, 4);
    // A third game that tries to join is told the host is busy and ends as a join that found
    // no game.
    Child late(Peer(JoinArg(host_port_), 10), dir_.path(), "late");
    EXPECT_TRUE(late.WaitForOut("message Connection to 127.0.0.1:" + std::to_string(host_port_) +
                                    " refused The host is already playing a match",
                                15000))
        << late.Out();
    const std::optional<int> late_status = late.Wait(10000);
    ASSERT_TRUE(late_status);
    EXPECT_EQ(*late_status, 12);
    // The match goes on to its end on both sides.
    const std::optional<int> host_status = host.Wait(kMatchTimeoutMs);
    const std::optional<int> join_status = join.Wait(30000);
    ASSERT_TRUE(host_status && join_status);
    EXPECT_EQ(*host_status, 0);
    EXPECT_EQ(*join_status, 0);
    EXPECT_EQ(Confirmed(host.Out()), Confirmed(join.Out()));
}

// A join that cannot be made says why and waits for Esc; it ends with the status of a join
// that found no game.
TEST_F(NetProcess, AJoinThatCannotBeMadeSaysWhy) {
    struct Case {
        std::string join;
        std::string says;
        int within_ms;
    };
    const Case cases[] = {
        // Nothing listens on the host's port: no answer within the join's time.
        {JoinArg(host_port_), "message Connection to 127.0.0.1:" + std::to_string(host_port_) + " timed out", 9000},
        {"--join=[::1]:" + std::to_string(host_port_),
         "message Cannot connect to ::1:" + std::to_string(host_port_) +
             " this build's network library (ENet 1.3) reaches IPv4 addresses only",
         5000},
        {"--join=name.invalid", "message Cannot connect to name.invalid:27615 no IPv4 address found for that name",
         15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        Child join(Peer(c.join, 8), dir_.path(), "join");
        EXPECT_TRUE(join.WaitForOut(c.says, c.within_ms)) << join.Out();
        const std::optional<int> status = join.Wait(10000);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 12);
    }
}

// Esc on a screen before the match leaves at once with status 0 and nothing said: the host
// waiting for a player, and a join still waiting for an answer.
TEST_F(NetProcess, EscLeavesTheWaitingScreensAtOnce) {
    for (const std::string& role : {HostArg(), JoinArg(host_port_)}) {
        SCOPED_TRACE(role);
        std::vector<std::string> args = Peer(role, 9);
        args.push_back("--esc-at=20");
        const auto started = Clock::now();
        Child peer(args, dir_.path(), "peer");
        const std::optional<int> status = peer.Wait(10000);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count(), 4000);
        EXPECT_EQ(peer.Out().find("message"), std::string::npos) << peer.Out();
    }
}

// A host whose port another program holds says so and ends with the status of a port it
// cannot use.
TEST_F(NetProcess, AHostWhosePortIsTakenSaysSo) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(host_port_));
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    Child host(Peer(HostArg(), 13), dir_.path(), "host");
    EXPECT_TRUE(host.WaitForOut("message Cannot wait for a player on port " + std::to_string(host_port_), 10000))
        << host.Out();
    const std::optional<int> status = host.Wait(10000);
    ::close(fd);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 11);
}

// The host's map that a network match cannot play is refused before it is offered, naming
// the file: the host ends with the status of a refused map, and the other side hears that
// it left instead of waiting for an arena.
TEST_F(NetProcess, AHostMapThatCannotBePlayedIsRefusedNamingTheFile) {
    std::string covered = DuelMap();
    // Green starts at (100, 300): the block of column 4, row 12, and those round it.
    for (int row = 11; row <= 13; ++row) {
        for (int col = 3; col <= 5; ++col) covered[static_cast<std::size_t>(row * 33 + col)] = '1';
    }
    // One byte more than a network match carries (64 KiB), in blank lines after a good map.
    std::string big = DuelMap();
    big += std::string(64 * 1024 + 1 - big.size(), '\n');
    const struct {
        const char* name;
        std::string map;
        const char* reason;
    } cases[] = {
        {"start covered", covered,
         "the green tank's start at (100, 300) lies on the solid block in row 12, column 4 (cell 356 of the map)"},
        {"too big", big, "in a network match: it is larger than the 65536 bytes a network match carries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("map1.txt", c.map);
        Child host(Peer(HostArg(), 14), dir_.path(), "host");
        Child join(Peer(JoinArg(host_port_), 15), dir_.path(), "join");
        const std::optional<int> host_status = host.Wait(30000);
        ASSERT_TRUE(host_status) << host.Out();
        EXPECT_EQ(*host_status, 10) << host.Err();
        // The message box's words, as the player reads them.
        const std::size_t notice = host.Out().find("notice Cannot play the map \"");
        ASSERT_NE(notice, std::string::npos) << host.Out();
        const std::string said = host.Out().substr(notice, host.Out().find('\n', notice) - notice);
        EXPECT_NE(said.find("map1.txt\""), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_TRUE(join.WaitForOut("message The other player left", 10000)) << join.Out();
        const std::optional<int> join_status = join.Wait(15000);
        ASSERT_TRUE(join_status);
        EXPECT_EQ(*join_status, 0);
        EXPECT_EQ(join.Out().find("confirmed"), std::string::npos) << "no match was played";
    }
}

// A joiner whose name server never answers keeps its screen going: Esc leaves at once, with
// status 0 and nothing said. Run in a network and mount namespace of its own, where the only
// name server is the test's relay on its loopback, which passes the question to a port
// where nobody answers.
TEST_F(NetProcess, EscLeavesWhileTheNameServerIsSilent) {
    std::string why;
    if (!net_test::MountNamespacesWork(dir_.path(), &why)) GTEST_SKIP() << why;
    dir_.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    const std::string script =
        "ip link set lo up && mount --bind " + dir_.file("resolv.conf") + " /etc/resolv.conf || exit 77\n"
        NET_RELAY_PATH " 53 9 0 0 0 1 60 > relay.out 2>&1 &\n"
        "relay=$!\n"
        "tries=0; until grep -q ready relay.out; do tries=$((tries+1)); [ $tries -gt 300 ] && exit 3; sleep 0.01; done\n"
        NET_PEER_PATH " --join=game.example.net --esc-at=60 --no-port-mapping; status=$?\n"
        "kill $relay; wait $relay\n"
        "exit $status\n";
    dir_.write("run.sh", script);
    std::vector<std::string> command = net_test::InNewNetwork();
    command.push_back("--mount");
    command.insert(command.end(), {"/bin/sh", dir_.file("run.sh")});
    const auto started = Clock::now();
    Child peer(command, dir_.path(), "peer");
    const std::optional<int> status = peer.Wait(20000);
    const auto took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    ASSERT_TRUE(status) << "the game did not leave";
    if (*status == 77) GTEST_SKIP() << "no mount namespace here: " << peer.Err();
    EXPECT_EQ(*status, 0) << peer.Out() << peer.Err();
    EXPECT_LT(took_ms, 5000) << "the name server's 30 s held the game up";
    EXPECT_EQ(peer.Out().find("message"), std::string::npos) << peer.Out();
    // The question did reach the silent server: the game was still waiting on it.
    std::ifstream relay_out(dir_.file("relay.out"));
    const std::string relayed{std::istreambuf_iterator<char>(relay_out), std::istreambuf_iterator<char>()};
    std::istringstream words(relayed.substr(std::min(relayed.size(), relayed.find("bytes "))));
    std::string word;
    long long to_target = 0, to_client = 0, datagrams_to_target = 0;
    words >> word >> to_target >> to_client >> datagrams_to_target;
    EXPECT_EQ(word, "bytes") << relayed;
    EXPECT_GE(datagrams_to_target, 1) << relayed;
    std::printf("the joiner left %lld ms after it started, its name server silent\n", static_cast<long long>(took_ms));
}

// The host's greeting and its arena choice reach the joiner in one poll (the relay holds
// what goes to the joiner and lets it go in batches): the joiner takes both, in turn, and
// the match is played.
TEST_F(NetProcess, AGreetingAndAnArenaChoiceArrivingTogetherAreBothTaken) {
    const int relay_port = FreeUdpPort();
    Child host(Peer(HostArg(), 16), dir_.path(), "host");
    Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), "0", "0", "0", "1", "120",
                 "--batch=1500"},
                dir_.path(), "relay");
    ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
    Child join(Peer(JoinArg(relay_port), 17), dir_.path(), "join");
    EXPECT_TRUE(join.WaitForOut("confirmed 0 60 ", 60000)) << join.Out().substr(0, 1000) << join.Err();
    EXPECT_TRUE(host.WaitForOut("confirmed 0 60 ", 20000)) << host.Out().substr(0, 1000);
    EXPECT_EQ(join.Out().find("message"), std::string::npos) << join.Out().substr(0, 1000);
    join.Kill(SIGKILL);
    host.Kill(SIGKILL);
    relay.Stop();
}

// A peer that connects and never says which game it is: the host says so within its
// deadline and ends as a host that found no game.
TEST_F(NetProcess, APeerThatNeverGreetsIsToldWithinTheDeadline) {
    Child host(Peer(HostArg(), 18), dir_.path(), "host");
    FakeClient silent(host_port_);
    ASSERT_EQ(silent.Connect(20000), platform::NetEnd::none);
    const auto connected = Clock::now();
    const std::string says = "message Connected to a player, but no greeting came from its game within 5 s";
    silent.Pump(15000, [&] { return host.Out().find(says) != std::string::npos; });
    const auto said_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connected).count();
    ASSERT_NE(host.Out().find(says), std::string::npos) << host.Out();
    EXPECT_GE(said_ms, 4000);
    EXPECT_LE(said_ms, 7000);
    silent.Close();
    const std::optional<int> status = host.Wait(10000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 12);
}

// And a host that takes the call and never says which game it is: the joiner says so
// within its deadline, naming the host.
TEST_F(NetProcess, AHostThatNeverGreetsIsNamedWithinTheDeadline) {
    std::string why;
    const platform::NetLinkRef silent = platform::net_host(host_port_, &why);
    ASSERT_TRUE(silent) << why;
    Child join(Peer(JoinArg(host_port_), 19), dir_.path(), "join");
    const std::string says = "message Connected to 127.0.0.1:" + std::to_string(host_port_) +
                             ", but no greeting came from its game within 5 s";
    std::optional<Clock::time_point> connected;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && join.Out().find(says) == std::string::npos) {
        for (platform::NetEvent e = platform::net_poll(silent); e.kind != platform::NetEvent::Kind::none;
             e = platform::net_poll(silent)) {
            if (e.kind == platform::NetEvent::Kind::connected) connected = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto now = Clock::now();
    ASSERT_TRUE(connected) << "the joiner never connected";
    ASSERT_NE(join.Out().find(says), std::string::npos) << join.Out();
    const auto said_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *connected).count();
    EXPECT_GE(said_ms, 4000);
    EXPECT_LE(said_ms, 7000);
    platform::net_disconnect(silent, 200);
    const std::optional<int> status = join.Wait(10000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 12);
}

// A hosting game asks its router for the port while it waits, and takes the mapping back
// when the player leaves; with --no-port-mapping it asks nothing. The machine and a
// stand-in NAT-PMP router (192.168.77.1, logging every question) are in namespaces the
// test makes, joined by a veth pair.
TEST_F(NetProcess, TheHostAsksItsRouterForThePortAndTakesItBack) {
    std::string why;
    if (!net_test::NetworkNamespacesWork(dir_.path(), &why)) GTEST_SKIP() << why;
    // The stand-in router is built beside the relay.
    const std::string responder = std::filesystem::path(NET_RELAY_PATH).parent_path() / "natpmp_responder";
    ASSERT_EQ(::access(responder.c_str(), X_OK), 0) << "build natpmp_responder: " << responder;
    const struct {
        const char* name;
        const char* option;
        bool asks;
    } cases[] = {{"mapping", "", true}, {"no mapping", "--no-port-mapping", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_.file("router.out"));
        std::filesystem::remove(dir_.file("moved"));
        // The host plays for about a second and a half of frames, then its player presses Esc.
        const std::string host = std::string(NET_PEER_PATH) + " --host=27615 --esc-at=300 " + c.option;
        const std::string script = net_test::BehindRouterScript(responder + " answer 192.168.77.1", host + " > host.out");
        dir_.write("run.sh", script);
        std::vector<std::string> command = net_test::InNewNetwork();
        command.insert(command.end(), {"/bin/sh", dir_.file("run.sh")});
        Child run(command, dir_.path(), "run");
        const std::optional<int> status = run.Wait(30000);
        ASSERT_TRUE(status) << "still running";
        if (*status == 77) GTEST_SKIP() << "no network namespace with a veth pair here: " << run.Err();
        EXPECT_EQ(*status, 0) << run.Err();
        std::ifstream router_out(dir_.file("router.out"));
        const std::string router{std::istreambuf_iterator<char>(router_out), std::istreambuf_iterator<char>()};
        const std::size_t asked = router.find("map udp 27615 27615 1200\n");
        const std::size_t removed = router.find("map udp 27615 27615 0\n");
        EXPECT_EQ(asked != std::string::npos, c.asks) << router;
        EXPECT_EQ(removed != std::string::npos, c.asks) << router;
        if (c.asks) {
            EXPECT_LT(asked, removed) << router;
        }
    }
}

// Joins over a link that loses 40% of its datagrams each way: none stays on a screen for
// good. Each reaches a match that both sides play, or the joiner says why it gave up and
// ends: ENet's connection not answered within the join's 5 s, the host's side of the
// connection still being resent when the greeting's 5 s have passed, or the half-made
// connection given up (8 of 20 joins at this loss, measured). A few here; scripts/soak asks for 20
// through NET_JOINS (NET_JOINS_SEED picks the relay's losses, 100 by default).
TEST_F(NetProcess, JoinsThroughHeavyLossNeverLockUp) {
    const char* asked = std::getenv("NET_JOINS");
    const int joins = asked ? std::max(1, std::atoi(asked)) : 3;
    const char* seeded = std::getenv("NET_JOINS_SEED");
    const int seed = seeded ? std::atoi(seeded) : 200;
    int played = 0;
    for (int j = 0; j < joins; ++j) {
        SCOPED_TRACE("join " + std::to_string(j + 1) + ", relay seed " + std::to_string(seed + j));
        // Files of their own: a child empties its output file only once it runs.
        host_port_ = FreeUdpPort();
        const int relay_port = FreeUdpPort();
        Child host(Peer(HostArg(), 20 + j), dir_.path(), "host" + std::to_string(j));
        Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), "5", "10", "40",
                     std::to_string(seed + j), "200"},
                    dir_.path(), "relay" + std::to_string(j));
        ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
        Child join(Peer(JoinArg(relay_port), 40 + j), dir_.path(), "join" + std::to_string(j));
        // Connecting at 40% loss takes ENet a few resends (its join gives up after 5 s and
        // says so); the greeting has 5 s more, then the arena choice and the keys follow.
        const auto until = Clock::now() + std::chrono::seconds(60);
        bool playing = false;
        std::optional<int> ended;
        while (Clock::now() < until && !playing && !ended) {
            playing = join.Out().find("confirmed 0 60 ") != std::string::npos &&
                      host.Out().find("confirmed 0 60 ") != std::string::npos;
            ended = join.Wait(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(playing || ended) << "locked up\njoiner:\n"
                                      << join.Out().substr(0, 1000) << join.Err() << "\nhost:\n"
                                      << host.Out().substr(0, 1000) << relay.Out();
        if (playing) {
            ++played;
            EXPECT_EQ(join.Out().find("message"), std::string::npos) << join.Out().substr(0, 1000);
            EXPECT_EQ(host.Out().find("message"), std::string::npos) << host.Out().substr(0, 1000);
        } else {
            // A join that ended said why: as a join that found no game, or as a link lost
            // (ENet gave the half-made connection up).
            const std::string out = join.Out();
            std::printf("join %d: %s\n", j + 1, out.substr(0, out.find('\n')).c_str());
            EXPECT_TRUE(out.starts_with("message ")) << out;
            const bool lost = out.starts_with("message The connection to the other player was lost");
            EXPECT_EQ(*ended, lost ? 0 : 12) << out;
        }
        join.Stop();
        host.Stop();
        relay.Stop();
    }
    std::printf("%d of %d joins at 40%% loss reached their match\n", played, joins);
}

// A peer that connects, greets and then falls silent (a game frozen, a machine gone from
// the network): the real game on the other end says the link was lost when ten seconds have
// passed without a datagram, whichever side fell silent and whatever the game waited for.
TEST_F(NetProcess, AMutePeerIsNamedWhenTheSilenceWatchEnds) {
    const std::string lost = "message The connection to the other player was lost";
    // The greeting of a game like the real one: its state hash needs the images registered.
    platform::headless::reset();
    register_embedded_images();
    const netplay::Hello ours{netplay::kProtocolMagic, netplay::kProtocolVersion, BRAKMOOR_VERSION,
                              netplay::DeterminismHash()};
    {
        SCOPED_TRACE("a joiner falls silent once it has the arena: the host waits for its keys");
        Child host(Peer(HostArg(), 50), dir_.path(), "host");
        FakeClient mute(host_port_);
        ASSERT_EQ(mute.Connect(20000), platform::NetEnd::none);
        mute.Send(netplay::Encode(ours));
        bool arena = false;
        mute.Pump(20000, [&] { return arena; }, [&](const platform::NetEvent& e) {
            if (e.kind != platform::NetEvent::Kind::received) return;
            const auto m = netplay::Decode(e.data.data(), e.data.size());
            arena = arena || (m && std::holds_alternative<netplay::ArenaChoice>(*m));
        });
        ASSERT_TRUE(arena) << host.Out();
        const auto silent = Clock::now();  // from now on nothing is polled: nothing goes out
        ASSERT_TRUE(host.WaitForOut(lost, 14000)) << host.Out().substr(0, 1000);
        const auto said_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silent).count();
        EXPECT_GE(said_ms, platform::kNetSilenceMs - 1000);
        EXPECT_LE(said_ms, platform::kNetSilenceMs + 2000);
        std::printf("the host named the mute joiner %lld ms after it fell silent\n", static_cast<long long>(said_ms));
        const std::optional<int> status = host.Wait(10000);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    }
    {
        SCOPED_TRACE("a host falls silent once greeted: the joiner waits for the arena");
        host_port_ = FreeUdpPort();
        std::string why;
        const platform::NetLinkRef mute = platform::net_host(host_port_, &why);
        ASSERT_TRUE(mute) << why;
        Child join(Peer(JoinArg(host_port_), 51), dir_.path(), "join");
        bool greeted = false;
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until && !greeted) {
            for (platform::NetEvent e = platform::net_poll(mute); e.kind != platform::NetEvent::Kind::none;
                 e = platform::net_poll(mute)) {
                if (e.kind == platform::NetEvent::Kind::connected) {
                    const auto bytes = netplay::Encode(ours);
                    platform::net_send(mute, bytes.data(), bytes.size(), true);
                }
                if (e.kind != platform::NetEvent::Kind::received) continue;
                const auto m = netplay::Decode(e.data.data(), e.data.size());
                greeted = greeted || (m && std::holds_alternative<netplay::Hello>(*m));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(greeted) << join.Out();
        // A moment more for the greeting to be acknowledged, then nothing.
        for (int i = 0; i < 20; ++i) {
            while (platform::net_poll(mute).kind != platform::NetEvent::Kind::none) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto silent = Clock::now();
        ASSERT_TRUE(join.WaitForOut(lost, 14000)) << join.Out().substr(0, 1000);
        const auto said_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silent).count();
        EXPECT_GE(said_ms, platform::kNetSilenceMs - 1000);
        EXPECT_LE(said_ms, platform::kNetSilenceMs + 2000);
        std::printf("the joiner named the mute host %lld ms after it fell silent\n", static_cast<long long>(said_ms));
        EXPECT_EQ(join.Out().find("confirmed"), std::string::npos) << "no match was played";
        const std::optional<int> status = join.Wait(10000);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    }
}

// A joiner whose link stays alive (it polls, so its keep-alives come) but that sends no keys
// once it has the arena: the host's match waits, then ends after ten seconds saying the other
// game sent no moves, and the joiner is told that the host left.
TEST_F(NetProcess, AGameThatIsHeardButSendsNoMovesIsNamed) {
    const std::string no_moves = "message The other player's game has sent no moves for 10 s";
    platform::headless::reset();
    register_embedded_images();
    const netplay::Hello ours{netplay::kProtocolMagic, netplay::kProtocolVersion, BRAKMOOR_VERSION,
                              netplay::DeterminismHash()};
    Child host(Peer(HostArg(), 52), dir_.path(), "host");
    FakeClient stuck(host_port_);
    ASSERT_EQ(stuck.Connect(20000), platform::NetEnd::none);
    stuck.Send(netplay::Encode(ours));
    bool arena = false;
    bool left = false;
    const auto on_message = [&](const platform::NetEvent& e) {
        if (e.kind != platform::NetEvent::Kind::received) return;
        const auto m = netplay::Decode(e.data.data(), e.data.size());
        arena = arena || (m && std::holds_alternative<netplay::ArenaChoice>(*m));
        left = left || (m && std::holds_alternative<netplay::Leave>(*m));
    };
    stuck.Pump(20000, [&] { return arena; }, on_message);
    ASSERT_TRUE(arena) << host.Out();
    const auto since = Clock::now();
    stuck.Pump(16000, [&] { return host.Out().find(no_moves) != std::string::npos; }, on_message);
    const auto said_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    ASSERT_NE(host.Out().find(no_moves), std::string::npos) << host.Out().substr(0, 1000);
    EXPECT_EQ(host.Out().find("was lost"), std::string::npos) << "the link itself stayed up";
    EXPECT_GE(said_ms, 10000 - 1000);
    EXPECT_LE(said_ms, 10000 + 2500);
    std::printf("the host named the joiner that sent no moves %lld ms after the arena\n", static_cast<long long>(said_ms));
    stuck.Pump(3000, [&] { return left; }, on_message);
    EXPECT_TRUE(left) << "the host said it left";
    const std::optional<int> status = host.Wait(10000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A stranger that writes to the joiner's own port mid-match (datagrams that are not ENet,
// and a call as if it were the host): the stranger's call ends unanswered within the
// silence watch, and the match goes on on both sides, frame for frame, neither finding the
// link lost.
TEST_F(NetProcess, AStrangerOnTheJoinersPortChangesNothing) {
    const int relay_port = FreeUdpPort();
    Child host(Peer(HostArg(), 52), dir_.path(), "host");
    // The relay tells the joiner's port: the one its datagrams come from.
    Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), "0", "0", "0", "1", "200"},
                dir_.path(), "relay");
    ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
    Child join(Peer(JoinArg(relay_port), 53), dir_.path(), "join");
    ASSERT_TRUE(join.WaitForOut("confirmed 0 100 ", 60000)) << join.Err();
    ASSERT_TRUE(relay.WaitForOut("client port ", 1000));
    const std::string relayed = relay.Out();
    const int join_port = std::atoi(relayed.c_str() + relayed.find("client port ") + 12);
    ASSERT_GT(join_port, 0) << relayed;

    SendJunk(join_port, 2000, 5);
    FakeClient stranger(join_port);
    const auto called = Clock::now();
    // Should the call be let in for a moment, it says the other player left.
    if (stranger.Connect(platform::kNetSilenceMs + 5000) == platform::NetEnd::none) {
        stranger.Send(netplay::Encode(netplay::Leave{}));
        EXPECT_NE(stranger.AwaitEnd(platform::kNetSilenceMs + 3000), platform::NetEnd::none)
            << "the joiner took the stranger's call";
    }
    const auto ended_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - called).count();
    EXPECT_LE(ended_ms, platform::kNetSilenceMs + 3000);
    std::printf("the stranger's call ended %lld ms after it was made\n", static_cast<long long>(ended_ms));

    // Two seconds more of the match on both sides, nothing said, the same frames.
    const auto last_confirmed = [](const std::string& out) {
        const auto hashes = Confirmed(out);
        return hashes.empty() ? 0u : hashes.rbegin()->first.second;
    };
    const std::string further = "confirmed 0 " + std::to_string(last_confirmed(join.Out()) + 120) + " ";
    for (Child* side : {&join, &host}) {
        if (side->WaitForOut(further, 30000)) continue;
        // Or the match came to its end by itself meanwhile (the tanks meet soon here).
        const std::optional<int> ended = side->Wait(0);
        EXPECT_TRUE(ended && *ended == 0) << side->Out().substr(side->Out().size() - std::min<std::size_t>(side->Out().size(), 500));
    }
    for (const char* said : {"message The connection to the other player was lost", "disagree"}) {
        EXPECT_EQ(join.Out().find(said), std::string::npos) << join.Out().substr(0, 500);
        EXPECT_EQ(host.Out().find(said), std::string::npos) << host.Out().substr(0, 500);
    }
    EXPECT_EQ(CompareConfirmed(Confirmed(host.Out()), Confirmed(join.Out())),
              std::min(Confirmed(host.Out()).size(), Confirmed(join.Out()).size()));
    join.Stop();
    host.Stop();
    relay.Stop();
}

}  // namespace

namespace {

// The replays one side kept under `data`: file name -> bytes.
std::map<std::string, std::string> KeptReplays(const std::string& data) {
    std::map<std::string, std::string> kept;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(data + "/brakmoor/replays", ignored)) {
        std::ifstream in(entry.path(), std::ios::binary);
        kept[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return kept;
}

struct EarlyEnd {
    const char* name;
    bool host_leaves;  // else the joiner presses Esc
};

class MatchEndedEarly : public NetProcess, public ::testing::WithParamInterface<EarlyEnd> {};

// A match that ends before a tank has lost its last life, by Esc on either side: both sides
// keep the very same replay, byte for byte, under the same name (the host's time of choosing
// the arena), and it plays back as the match both confirmed.
TEST_P(MatchEndedEarly, BothSidesKeepTheSameReplayUnderTheSameName) {
    const EarlyEnd c = GetParam();
    const int relay_port = FreeUdpPort();
    // Each side keeps its replays in a folder of its own, as two machines do.
    ::setenv("XDG_DATA_HOME", dir_.file("host-data").c_str(), 1);
    std::vector<std::string> host_args = Peer(HostArg(), 21);
    if (c.host_leaves) host_args.push_back("--esc-at=250");
    Child host(host_args, dir_.path(), "host");
    Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), "20", "10", "3", "5", "120"},
                dir_.path(), "relay");
    ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
    ::setenv("XDG_DATA_HOME", dir_.file("join-data").c_str(), 1);
    std::vector<std::string> join_args = Peer(JoinArg(relay_port), 22);
    if (!c.host_leaves) join_args.push_back("--esc-at=250");
    Child join(join_args, dir_.path(), "join");
    const std::optional<int> host_status = host.Wait(60000);
    const std::optional<int> join_status = join.Wait(20000);
    relay.Stop();
    ASSERT_TRUE(host_status && join_status) << host.Out().substr(0, 500) << join.Out().substr(0, 500);
    EXPECT_EQ(*host_status, 0) << host.Err();
    EXPECT_EQ(*join_status, 0) << join.Err();
    Child& stayer = c.host_leaves ? join : host;
    EXPECT_NE(stayer.Out().find("message The other player left"), std::string::npos) << stayer.Out().substr(0, 300);

    const auto host_kept = KeptReplays(dir_.file("host-data"));
    const auto join_kept = KeptReplays(dir_.file("join-data"));
    ASSERT_EQ(host_kept.size(), 1u);
    ASSERT_EQ(join_kept.size(), 1u);
    EXPECT_EQ(host_kept.begin()->first, join_kept.begin()->first);
    EXPECT_TRUE(host_kept.begin()->second == join_kept.begin()->second) << "the two files differ";
    const std::string& bytes = host_kept.begin()->second;
    std::string why;
    const auto decoded =
        replay::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(decoded->end, replay::End::abandoned);
    // Esc came mid-match, well after its first frames were confirmed on both sides.
    EXPECT_GT(decoded->frames, 60u);
    platform::headless::reset();
    register_embedded_images();
    EXPECT_TRUE(replay::Verify(*decoded, &why)) << why;
    std::printf("%s: both kept %u frames as %s\n", c.name, decoded->frames, host_kept.begin()->first.c_str());
}

INSTANTIATE_TEST_SUITE_P(Esc, MatchEndedEarly,
                         ::testing::Values(EarlyEnd{"host_leaves", true}, EarlyEnd{"joiner_leaves", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

// The link is cut for good in the middle of a match, both ways at once: both sides find it
// lost and keep, of the frames they confirmed, those they know the other side confirmed
// too. Nothing passes the cut, so neither learns what the other heard last: the two replays
// hold the same match, under the same name, but one may stop a few frames before the other.
TEST_F(NetProcess, ALostLinkLeavesBothSidesTheSameMatchUnderTheSameName) {
    const int relay_port = FreeUdpPort();
    ::setenv("XDG_DATA_HOME", dir_.file("host-data").c_str(), 1);
    Child host(Peer(HostArg(), 23), dir_.path(), "host");
    Child relay({NET_RELAY_PATH, std::to_string(relay_port), std::to_string(host_port_), "10", "5", "0", "7", "200",
                 "--cut=30000"},
                dir_.path(), "relay");
    ASSERT_TRUE(relay.WaitForOut("relay ready", 10000));
    ::setenv("XDG_DATA_HOME", dir_.file("join-data").c_str(), 1);
    Child join(Peer(JoinArg(relay_port), 24), dir_.path(), "join");
    ASSERT_TRUE(join.WaitForOut("confirmed 0 200 ", 60000)) << join.Err();
    relay.Kill(SIGUSR1);
    const std::string lost = "message The connection to the other player was lost";
    ASSERT_TRUE(host.WaitForOut(lost, 15000)) << host.Out().substr(0, 500);
    ASSERT_TRUE(join.WaitForOut(lost, 5000)) << join.Out().substr(0, 500);
    ASSERT_TRUE(host.Wait(10000));
    ASSERT_TRUE(join.Wait(10000));
    relay.Stop();
    const auto host_kept = KeptReplays(dir_.file("host-data"));
    const auto join_kept = KeptReplays(dir_.file("join-data"));
    ASSERT_EQ(host_kept.size(), 1u);
    ASSERT_EQ(join_kept.size(), 1u);
    EXPECT_EQ(host_kept.begin()->first, join_kept.begin()->first);
    std::vector<replay::Replay> both;
    for (const auto* kept : {&host_kept, &join_kept}) {
        const std::string& bytes = kept->begin()->second;
        std::string why;
        auto decoded = replay::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &why);
        ASSERT_TRUE(decoded) << why;
        platform::headless::reset();
        register_embedded_images();
        EXPECT_TRUE(replay::Verify(*decoded, &why)) << why;
        both.push_back(std::move(*decoded));
    }
    // The same match: every second's state hash the shorter holds, the longer holds too.
    const replay::Replay& shorter = both[0].frames <= both[1].frames ? both[0] : both[1];
    const replay::Replay& longer = both[0].frames <= both[1].frames ? both[1] : both[0];
    // The cut came once the joiner had confirmed 200 frames: nearly all of them are kept.
    EXPECT_GE(shorter.frames, 180u);
    EXPECT_LE(longer.frames - shorter.frames, netplay::Session::kMaxPrediction);
    ASSERT_LE(shorter.checkpoints.size(), longer.checkpoints.size());
    for (std::size_t i = 0; i < shorter.checkpoints.size(); ++i) {
        EXPECT_EQ(shorter.checkpoints[i], longer.checkpoints[i]) << "second " << i + 1;
    }
    std::printf("after the lost link the host kept %u frames, the joiner %u\n", both[0].frames, both[1].frames);
}

}  // namespace
