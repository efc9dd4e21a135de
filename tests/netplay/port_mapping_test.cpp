// Asking a router for the host's port, against stand-in routers of the tests' own (NAT-PMP,
// UPnP-IGD) in network namespaces the test makes: the machine at 192.168.77.2, its default
// route through 192.168.77.1 where the stand-in answers, as a router that maps, picks another
// port, never answers, refuses, sends junk, sits behind another router or maps the wrong port.
// Only addresses kept for tests and private networks, and never the machine's own network.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "namespaces.h"
#include "support/scratch_dir.h"

namespace {

// What a stand-in router logs when the game asks for the port, and when it takes it back.
struct Protocol {
    const char* responder;
    const char* asked;
    const char* removed;
};
const Protocol kNatPmp{NATPMP_RESPONDER_PATH, "map udp 27615 27615 1200\n", "map udp 27615 27615 0\n"};
// The mapping names the machine's own address on the router's side.
const Protocol kUpnp{IGD_RESPONDER_PATH, "add UDP 27615 27615 192.168.77.2 1200\n", "delete UDP 27615\n"};

struct RouterCase {
    const char* name;
    Protocol protocol;
    const char* mode;
    const char* state;        // what the game is told
    const char* public_text;  // "ADDRESS PORT" when mapped
    const char* why_part;     // in the reason when failed
    bool removed;             // a mapping was asked for and is taken back at the end
    int longest_answer_ms;
    int hold_ms = 0;          // the game goes on this long before it ends the mapping
    int asked_at_least = 1;   // requests for the mapping the router sees, renewals included
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PortMapping : public ::testing::TestWithParam<RouterCase> {};

TEST_P(PortMapping, TheGameHearsWhatTheRouterSaidAndTakesItsMappingBack) {
    const RouterCase c = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string why;
    if (!net_test::NetworkNamespacesWork(dir.path(), &why)) GTEST_SKIP() << why;
    // The test's stand-in router, and the game's port mapping asking it from the machine.
    const std::string script = net_test::BehindRouterScript(
        std::string(c.protocol.responder) + " " + c.mode + " 192.168.77.1",
        std::string(PORT_MAPPING_PROBE_PATH) + " 27615 " + std::to_string(c.hold_ms) + " > probe.out");
    dir.write("run.sh", script);
    std::vector<std::string> command = net_test::InNewNetwork();
    command.insert(command.end(), {"/bin/sh", dir.file("run.sh")});
    net_test::Child run(command, dir.path(), "run");
    const std::optional<int> status = run.Wait(20000);
    ASSERT_TRUE(status) << "still running";
    if (*status == 77) GTEST_SKIP() << "no network namespace with a veth pair here: " << run.Err();
    ASSERT_EQ(*status, 0) << run.Err();

    std::map<std::string, std::string> said;  // first word -> the rest of its line
    std::istringstream lines(Read(dir.file("probe.out")));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) said[line.substr(0, space)] = line.substr(space + 1);
    }
    const std::string router = Read(dir.file("router.out"));
    std::printf("%s", Read(dir.file("probe.out")).c_str());
    EXPECT_EQ(said["state"], c.state);
    if (std::string(c.state) == "mapped") {
        EXPECT_EQ(said["public"], c.public_text);
    }
    if (std::string(c.state) == "failed") {
        EXPECT_NE(said["why"].find(c.why_part), std::string::npos) << said["why"];
    }
    // The port asked for, on a lease that lets a crashed game's mapping lapse within the hour.
    int asked = 0;
    for (std::size_t at = router.find(c.protocol.asked); at != std::string::npos; at = router.find(c.protocol.asked, at + 1)) {
        ++asked;
    }
    EXPECT_GE(asked, c.asked_at_least) << router;
    EXPECT_EQ(router.find(c.protocol.removed) != std::string::npos, c.removed) << router;
    EXPECT_LE(std::stoll(said["answered_ms"]), c.longest_answer_ms);
    EXPECT_LT(std::stoll(said["longest_poll_us"]), 5000) << "a frame waited on the router";
    EXPECT_LT(std::stoll(said["end_ms"]), 1600);
}

// NAT-PMP is asked first, for a second; a UPnP gateway answers after it.
INSTANTIATE_TEST_SUITE_P(
    Routers, PortMapping,
    ::testing::Values(
        RouterCase{"natpmp", kNatPmp, "answer", "mapped", "203.0.113.7 27615", "", true, 1000},
        RouterCase{"natpmp_other_port", kNatPmp, "other_port", "mapped", "203.0.113.7 40000", "", true, 1000},
        RouterCase{"natpmp_garbage", kNatPmp, "garbage", "mapped", "203.0.113.7 27615", "", true, 1500},
        RouterCase{"silent", kNatPmp, "silent", "failed", "", "No router answered within 2 s", false, 2600, 0, 0},
        RouterCase{"natpmp_refuse", kNatPmp, "refuse", "failed", "", "refused", false, 1000, 0, 0},
        RouterCase{"natpmp_private", kNatPmp, "private", "failed", "", "10.1.2.3 is not on the internet", true, 1000},
        // Granted 2 s, renewed every second while the game goes on for 2.5 s.
        RouterCase{"natpmp_short_lease", kNatPmp, "short_lease", "mapped", "203.0.113.7 27615", "", true, 1000, 2500, 3},
        RouterCase{"natpmp_wrong_port", kNatPmp, "wrong_port", "failed", "", "do not map this port", true, 2600},
        RouterCase{"upnp", kUpnp, "answer", "mapped", "203.0.113.7 27615", "", true, 2600},
        // A router that takes no lease but a permanent one: mapped all the same, and taken back.
        RouterCase{"upnp_permanent_only", kUpnp, "permanent_only", "mapped", "203.0.113.7 27615", "", true, 2600},
        // Its answers carry no address at all: nothing to give a friend.
        RouterCase{"upnp_hostile", kUpnp, "hostile", "failed", "", "no internet address", false, 2600, 0, 0},
        RouterCase{"upnp_conflict", kUpnp, "conflict", "failed", "", "ConflictInMappingEntry", false, 2600},
        RouterCase{"upnp_private", kUpnp, "private", "failed", "", "10.1.2.3 is not on the internet", true, 2600}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
