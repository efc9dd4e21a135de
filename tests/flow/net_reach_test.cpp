// The host's waiting screen on how to reach it: every address another machine can use, and
// what the router said, as it comes in.
#include <gtest/gtest.h>

#include "flow/net_reach.h"

namespace {

using State = platform::PortMappingState::State;

TEST(NetReach, TheAddressesToGiveAFriendAsTheRouterAnswers) {
    // Each case gives the port, the machine's addresses, and the router's answer: nullopt when the
    // router was never asked, or an empty state while asking. It then lists the lines expected, in
    // order.
    const struct {
        const char* name;
        int port;
        std::vector<std::string> addresses;
        std::optional<platform::PortMappingState> mapping;
        std::vector<std::string> lines;
    } cases[] = {
        {"asking", 27615, {"192.168.1.20"}, platform::PortMappingState{},
         {"On this network: brakmoor --join=192.168.1.20:27615", "Asking the router to pass UDP port 27615 on..."}},
        {"mapped to another port", 27615, {"192.168.1.20", "10.8.0.3"},
         platform::PortMappingState{State::mapped, "203.0.113.7", 40000, ""},
         {"On this network: brakmoor --join=192.168.1.20:27615", "On this network: brakmoor --join=10.8.0.3:27615",
          "Over the internet: brakmoor --join=203.0.113.7:40000"}},
        {"no router", 5000, {"192.168.1.20"},
         platform::PortMappingState{State::failed, "", 0, "No router answered within 2 s"},
         {"On this network: brakmoor --join=192.168.1.20:5000", "No router answered within 2 s:",
          "  forward UDP port 5000 to this machine on the router by hand"}},
        {"not asked, no network", 27615, {}, std::nullopt,
         {"This machine has no address another machine can reach (no network?)",
          "Over the internet: forward UDP port 27615 to this machine on the router"}},
    };
    // Each address gets its own LAN line with the game's port. A mapping shows the router's
    // outside address and its own port, 40000 rather than 27615. A failure quotes the router's
    // message, then an indented line on forwarding by hand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no address at all, a single line says so, and the forwarding hint still names the
        // port.
        const std::vector<std::string> lines = reach_lines(c.port, c.addresses, c.mapping);
        EXPECT_EQ(lines, c.lines);
        // The screen is 100 characters of the 8-pixel font wide.
        for (const std::string& line : lines) EXPECT_LE(line.size(), 100u) << line;
    }
}

}  // namespace
