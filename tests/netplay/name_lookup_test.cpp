// Name lookup off the game's thread: names it cannot use fail at once with a reason, names
// it can are found, and a name server that never answers neither holds up a frame nor the
// player's leaving.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "platform/net.h"
#include "support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using State = platform::NameLookupResult::State;

// Polls a frame at a time until the lookup is done, for at most `ms`.
platform::NameLookupResult Settle(const platform::NameLookupRef& lookup, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    platform::NameLookupResult r = platform::poll_name_lookup(lookup);
    while (r.state == State::pending && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        r = platform::poll_name_lookup(lookup);
    }
    return r;
}

TEST(NameLookup, NamesThatCannotBeLookedUpFailAtOnceSayingWhy) {
    const struct {
        std::string name;
        const char* reason_part;
    } cases[] = {
        {"", "no host name"},
        {std::string(254, 'a'), "too long"},
        {"::1", "IPv4"},
        {"fe80::1%lo", "IPv4"},
        {std::string("local\0host", 10), "zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::NameLookupResult r = platform::poll_name_lookup(platform::start_name_lookup(c.name));
        ASSERT_EQ(r.state, State::failed);
        EXPECT_NE(r.why.find(c.reason_part), std::string::npos) << r.why;
    }
}

TEST(NameLookup, AnAddressOrAKnownNameIsFound) {
    struct Case {
        const char* name;
        const char* address;
    };
    std::vector<Case> cases = {{"127.0.0.1", "127.0.0.1"}, {"10.1.2.3", "10.1.2.3"}};
    // A known name from /etc/hosts, so no name server is asked; a minimal root made for a
    // build may have a hosts file that does not name localhost at all.
    std::ifstream hosts("/etc/hosts");
    for (std::string line; std::getline(hosts, line);) {
        std::istringstream words(line);
        std::string address, name;
        words >> address;
        while (address == "127.0.0.1" && words >> name) {
            if (name == "localhost") cases.push_back({"localhost", "127.0.0.1"});
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::NameLookupResult r = Settle(platform::start_name_lookup(c.name), 5000);
        ASSERT_EQ(r.state, State::found) << r.why;
        EXPECT_EQ(r.address, c.address);
    }
}

// In a namespace of its own whose only name server reads questions and never answers.
TEST(NameLookup, ASilentNameServerHoldsUpNoFrameAndLeavingIsImmediate) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    net_test::Child probe({NAME_LOOKUP_PROBE_PATH, dir.file("resolv.conf")}, dir.path(), "probe");
    const std::optional<int> status = probe.Wait(20000);
    ASSERT_TRUE(status) << "the probe did not end";
    if (*status == 77) GTEST_SKIP() << probe.Out();
    ASSERT_EQ(*status, 0) << probe.Out() << probe.Err();
    std::map<std::string, long long> said;
    std::string refusal;
    std::istringstream lines(probe.Out());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        long long value = 0;
        words >> key >> value;
        said[key] = value;
        if (key == "refused_after") {
            long long refusal_us = 0;
            words >> refusal_us;
            std::getline(words, refusal);
            said["refusal_us"] = refusal_us;
        }
    }
    std::printf("%s", probe.Out().c_str());
    EXPECT_EQ(said["query_seen"], 1) << "the lookup never reached the silent server";
    EXPECT_GE(said["pending_after_ms"], 1400) << "still waiting, as the server never answers";
    // A poll takes a lock and copies a few bytes; one that waited on the name server would
    // last its whole silence (at least the 1.5 s the probe waits). The bound lies far from
    // both, so that a loaded machine's scheduling (23 ms seen under the sanitizers) never
    // decides it: how fast a poll is belongs to the benchmarks.
    constexpr long long kFarFromAnyWaitUs = 500'000;
    EXPECT_LT(said["longest_poll_us"], kFarFromAnyWaitUs);
    EXPECT_LT(said["abandon_us"], kFarFromAnyWaitUs);
    // Tries while earlier lookups still wait are bounded, and refused at once with a reason.
    ASSERT_GT(said["refused_after"], 0) << "every one of 64 lookups started a thread";
    EXPECT_LE(said["refused_after"], 8);
    EXPECT_LT(said["refusal_us"], kFarFromAnyWaitUs);
    EXPECT_NE(refusal.find("try again"), std::string::npos) << refusal;
}

}  // namespace
