// The network link of a two-machine match: one host, one peer, over ENet (UDP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The port a host listens on when the player names none.
constexpr int kDefaultNetPort = 27615;

// How long a connected peer may stay silent before the link counts it lost: not one datagram
// of any kind from it (while it is there, the link hears it several times a second even when
// its game sends nothing, through keep-alives). An outage shorter than this passes and the
// link carries on. And how long a join waits for the host to answer.
constexpr int kNetSilenceMs = 10000;
constexpr int kNetJoinMs = 5000;

struct NetLink;  // one host or one joining side, with its socket
using NetLinkRef = std::shared_ptr<NetLink>;

// Why a link ended, as net_poll reports it.
enum class NetEnd {
    none,
    left,      // the peer closed the link itself
    lost,      // the peer went silent, or found this side silent and said so as it left
    busy,      // the host already has its player: this join was turned away
    timed_out  // a join that the host never answered
};

struct NetEvent {
    enum class Kind { none, connected, received, ended };
    Kind kind = Kind::none;
    std::vector<std::uint8_t> data;  // received: the bytes as the peer sent them
    NetEnd end = NetEnd::none;       // ended: why
};

// Listens on `port` (1..65535) on every local IPv4 address and waits for one peer; a second
// peer that tries while the first is connected is turned away with NetEnd::busy. Null when
// the port cannot be taken, with the reason in `why`.
NetLinkRef net_host(int port, std::string* why);

// A name looked up on a worker thread, so that the game keeps drawing frames (and Esc keeps
// working) while a slow or silent name server takes its time.
struct NameLookup;
using NameLookupRef = std::shared_ptr<NameLookup>;

struct NameLookupResult {
    enum class State { pending, found, failed };
    State state = State::pending;
    std::string address;  // found: the first IPv4 address, dotted
    std::string why;      // failed: the reason, for the player
};

// Starts looking up `name` (a host name or a dotted IPv4 address) and returns at once. An
// empty name, one longer than a name can be (253 characters), an IPv6 address, and a lookup
// while too many abandoned ones are still waiting on their name server fail at once,
// with the reason in the result. Never null.
NameLookupRef start_name_lookup(const std::string& name);

// The lookup's state, without waiting: call it once a frame until it is not pending.
NameLookupResult poll_name_lookup(const NameLookupRef& lookup);

// Dropping the last reference abandons the lookup at once: the worker finishes on its own
// (the name server has its own timeouts) and its answer goes nowhere.

// Starts connecting to `host` (a name or a dotted IPv4 address) at `port`; only that host is
// heard, and nobody else can connect to the joining side. A name is looked up
// here and now, which may take seconds: a game looks it up first with start_name_lookup and
// passes the address; net_poll reports
// `connected` once the host answers, or `ended` with timed_out after kNetJoinMs (busy when
// the host turns it away, even just after `connected`). Null when
// the name does not resolve (or is an IPv6 address, which this system's ENet cannot reach),
// with the reason in `why`.
NetLinkRef net_join(const std::string& host, int port, std::string* why);

// Sends `size` bytes to the peer: reliable ones arrive once and in order with every other
// reliable one; unreliable ones may be lost, doubled never, and overtake each other. Does
// nothing before the peer is connected. The bytes go out at once.
void net_send(const NetLinkRef& link, const std::uint8_t* data, std::size_t size, bool reliable);

// Sends what is queued and takes in what arrived, without waiting; returns the next event,
// kind none when there is none. Call it until it returns none, once a frame at least: the
// link answers pings, resends and sends its keep-alives only while it is polled. A link that
// finds its peer silent for kNetSilenceMs tells the peer (which ends with `lost` too, if
// it hears) and reports `ended` with `lost`.
NetEvent net_poll(const NetLinkRef& link);

// Closes the link politely: queued reliable bytes are sent first, for at most `wait_ms`, and
// the peer learns that this side left. The link is of no use afterwards.
void net_disconnect(const NetLinkRef& link, int wait_ms);

// Bytes sent and received on the link's socket so far, headers and resends included.
struct NetTraffic {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};
NetTraffic net_traffic(const NetLinkRef& link);

// The local UDP port of the link's socket (the one a host listens on, or the one a joining
// side's datagrams leave from); 0 when it cannot be told.
int net_local_port(const NetLinkRef& link);

// The round-trip time the link measures, milliseconds; 0 before it has measured one.
int net_round_trip_ms(const NetLinkRef& link);

// Milliseconds since the last datagram of any kind came from the connected peer (its
// messages or its keep-alives); 0 when no peer is connected.
int net_quiet_ms(const NetLinkRef& link);

// This machine's IPv4 addresses that another machine can reach it at, for the host's waiting
// screen: those of the interfaces that are up, never a loopback one. Empty when the machine
// has none (no network, or loopback only).
std::vector<std::string> local_addresses();

}  // namespace platform
