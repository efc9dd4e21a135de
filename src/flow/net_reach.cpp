/*
 * Builds the host's waiting-screen text: one join command per local address, with the port
 * appended, then one or two lines on reaching the host over the internet, chosen by the router
 * mapping state: not asked, asking, mapped, or anything else with its reason.
 */
#include "flow/net_reach.h"

std::vector<std::string> reach_lines(int port, const std::vector<std::string>& addresses,
                                     const std::optional<platform::PortMappingState>& mapping) {
    const std::string at_port = ":" + std::to_string(port);
    std::vector<std::string> lines;
    if (addresses.empty()) {
        lines.push_back("This machine has no address another machine can reach (no network?)");
    }
    for (const std::string& a : addresses) lines.push_back("On this network: brakmoor --join=" + a + at_port);
    using State = platform::PortMappingState::State;
    if (!mapping) {
        lines.push_back("Over the internet: forward UDP port " + std::to_string(port) + " to this machine on the router");
    } else if (mapping->state == State::asking) {
        lines.push_back("Asking the router to pass UDP port " + std::to_string(port) + " on...");
    } else if (mapping->state == State::mapped) {
        lines.push_back("Over the internet: brakmoor --join=" + mapping->public_address + ":" +
                        std::to_string(mapping->public_port));
    } else {
        lines.push_back(mapping->why + ":");
        lines.push_back("  forward UDP port " + std::to_string(port) + " to this machine on the router by hand");
    }
    return lines;
}
