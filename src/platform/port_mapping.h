// Asking the home router to pass a UDP port on to this machine (NAT-PMP or UPnP-IGD), so that a friend
// on the internet can join a game hosted behind it.
#pragma once

#include <memory>
#include <string>

namespace platform {

// How long the router is given to answer before the player is told to forward the port by hand.
constexpr int kPortMappingAnswerMs = 2000;
// The lease asked for: the router drops the mapping by itself this long after the last
// renewal, so a game that crashed leaves nothing open for long. Renewed at half time.
constexpr int kPortMappingLeaseSeconds = 1200;

struct PortMapping;
using PortMappingRef = std::shared_ptr<PortMapping>;

struct PortMappingState {
    enum class State { asking, mapped, failed };
    State state = State::asking;
    std::string public_address;  // mapped: the router's address on the internet, dotted IPv4
    int public_port = 0;         // mapped: the port the router passes on (it may pick another)
    std::string why;             // failed: why, one short line for the player ("No router answered within 2 s")
};

// Starts asking the default gateway to pass UDP `port` (1..65535) on to this machine, on a
// worker thread, and returns at once; the worker renews the lease while the mapping lives.
// `gateway` names the router when not empty (a dotted IPv4 address, for tests); otherwise the
// default route's. Never null.
PortMappingRef start_port_mapping(int port, const std::string& gateway = "");

// What the router said so far, without waiting: asking, then mapped or failed (failed at the
// latest kPortMappingAnswerMs after the start, when no router answered).
PortMappingState poll_port_mapping(const PortMappingRef& mapping);

// Asks the router to drop the mapping, waiting at most `wait_ms` for it to confirm, and stops
// the worker. Called when the game ends; dropping the last reference without it leaves the
// mapping to its lease.
void end_port_mapping(const PortMappingRef& mapping, int wait_ms);

}  // namespace platform
