// The network link over ENet: channel 0 reliable and ordered, channel 1 unreliable and
// unsequenced. Compiled into both backends: it needs no window system.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <enet/time.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/net.h"

namespace platform {

namespace {

constexpr std::size_t kPeers = 4;  // the player, and room to turn others away politely
constexpr std::size_t kChannels = 2;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kUnreliableChannel = 1;
// What a disconnect carries, so the other side can tell a player who left from a host
// that is busy; a peer that went silent ends with 0.
constexpr enet_uint32 kEndLeft = 1;
constexpr enet_uint32 kEndBusy = 2;
constexpr enet_uint32 kEndLost = 3;  // this side heard nothing for kNetSilenceMs
// How much longer than the silence watch ENet keeps resending before it gives up itself.
constexpr int kNetEnetGraceMs = 2000;
// With nothing of its own sent for this long, the link sends the peer an empty datagram,
// so that the peer's silence watch hears this side even when the game above is quiet.
constexpr enet_uint32 kKeepAliveMs = 500;
// Nothing the game sends comes near these; a peer that announces more is cut off by ENet
// before it makes us hold megabytes.
constexpr std::size_t kMaximumPacket = 128 * 1024;
constexpr std::size_t kMaximumWaiting = 512 * 1024;

bool enet_ready() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

}  // namespace

struct NetLink {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;  // the one player, once connected (or being connected to)
    bool joining = false;
    bool connected = false;
    enet_uint32 started = 0;       // enet_time_get() when the join began
    enet_uint32 connected_at = 0;  // and when the peer connected
    enet_uint32 heard = 0;         // when the last datagram of any kind came from the peer
    enet_uint32 said = 0;          // when this side last sent the peer something of its own
    std::deque<NetEvent> events;

    ~NetLink() {
        if (host) enet_host_destroy(host);
    }
};

namespace {

// Every datagram that reaches the host passes here before ENet reads it: one from the
// player's address, whatever it carries (keys, a keep-alive, an acknowledgement, a resend),
// shows that the player is still there. ENet's own lastReceiveTime moves on
// acknowledgements only, which after an outage wait for its backed-off resends while the
// keys already flow again.
int note_datagram(ENetHost* host, ENetEvent*) {
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer& peer = host->peers[i];
        auto* link = static_cast<NetLink*>(peer.data);
        if (!link || link->peer != &peer) continue;
        if (peer.address.host == host->receivedAddress.host && peer.address.port == host->receivedAddress.port) {
            link->heard = enet_time_get();
        }
    }
    return 0;  // ENet still handles the datagram
}

// A host has room for the player and a few it turns away; a joining side for its one
// connection to the host only, so that nobody else can connect to it.
ENetHost* make_host(const ENetAddress* address, std::size_t peers) {
    ENetHost* host = enet_host_create(address, peers, kChannels, 0, 0);
    if (host) {
        host->maximumPacketSize = kMaximumPacket;
        host->maximumWaitingData = kMaximumWaiting;
        host->intercept = note_datagram;
    }
    return host;
}

// The peer becomes the link's player: its datagrams are noted from now on, and ENet is told
// to keep resending to it for longer than the link's own silence watch, so that the watch,
// which counts every datagram, is what decides that the player is gone. ENet on its own
// gives up once an unacknowledged resend is kNetSilenceMs old (and earlier on a link with a
// short round trip), which an outage of a few seconds reaches while the keys flow again.
void adopt_peer(NetLink& link, ENetPeer* peer) {
    peer->data = &link;
    link.heard = enet_time_get();
    const auto beyond_watch = static_cast<enet_uint32>(kNetSilenceMs + kNetEnetGraceMs);
    enet_peer_timeout(peer, 0, beyond_watch, beyond_watch);
}

NetEvent ended(NetEnd why) {
    NetEvent event;
    event.kind = NetEvent::Kind::ended;
    event.end = why;
    return event;
}

void take_event(NetLink& link, const ENetEvent& e) {
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (link.joining && e.peer != link.peer) {
            // Someone else reached the joining side's port: only the host it called counts.
            enet_peer_reset(e.peer);
        } else if (link.joining) {
            link.connected = true;
            link.connected_at = enet_time_get();
            link.heard = link.connected_at;
            link.events.push_back({NetEvent::Kind::connected, {}, NetEnd::none});
        } else if (!link.peer) {
            link.peer = e.peer;
            link.connected = true;
            link.connected_at = enet_time_get();
            adopt_peer(link, e.peer);
            link.events.push_back({NetEvent::Kind::connected, {}, NetEnd::none});
        } else {
            // A match has its two players; anyone else hears that the host is busy.
            enet_peer_disconnect(e.peer, kEndBusy);
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // An empty packet is the other side's keep-alive: it has done its work by arriving.
        if (e.peer == link.peer && link.connected && e.packet->dataLength > 0) {
            NetEvent event;
            event.kind = NetEvent::Kind::received;
            event.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
            link.events.push_back(std::move(event));
        }
        enet_packet_destroy(e.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (e.peer != link.peer) break;
        // A busy host accepts the connection for a moment to say so: busy even after connected.
        if (e.data == kEndBusy) {
            link.events.push_back(ended(NetEnd::busy));
        } else if (!link.connected) {
            link.events.push_back(ended(NetEnd::timed_out));
        } else {
            // kEndLost: the other side heard nothing from this one and said so as it went.
            link.events.push_back(ended(e.data == kEndLeft ? NetEnd::left : NetEnd::lost));
        }
        link.peer = nullptr;
        link.connected = false;
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

// The player is lost after kNetSilenceMs without a single datagram from it. While it is
// there, something comes at least every kKeepAliveMs (the game's own messages, else the
// keep-alives), so the silence is an outage or a player that is gone. The side that finds
// it says so as it goes, in case only its own way in is cut, so that both sides end together.
// A join that the host never answers ends after kNetJoinMs.
void check_silence(NetLink& link) {
    if (!link.peer) return;
    const enet_uint32 now = enet_time_get();
    const bool lost = link.connected && ENET_TIME_DIFFERENCE(now, link.heard) > static_cast<enet_uint32>(kNetSilenceMs);
    const bool unanswered = !link.connected && link.joining && ENET_TIME_DIFFERENCE(now, link.started) > static_cast<enet_uint32>(kNetJoinMs);
    if (!lost && !unanswered) return;
    if (lost) {
        enet_peer_disconnect_now(link.peer, kEndLost);
    } else {
        enet_peer_reset(link.peer);
    }
    link.peer = nullptr;
    link.connected = false;
    link.events.push_back(ended(lost ? NetEnd::lost : NetEnd::timed_out));
}

// An empty datagram to the peer when this side has sent nothing for kKeepAliveMs.
void keep_alive(NetLink& link) {
    if (!link.peer || !link.connected) return;
    const enet_uint32 now = enet_time_get();
    if (ENET_TIME_DIFFERENCE(now, link.said) < kKeepAliveMs) return;
    ENetPacket* packet = enet_packet_create(nullptr, 0, ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet) return;
    if (enet_peer_send(link.peer, kUnreliableChannel, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    link.said = now;
}

}  // namespace

NetLinkRef net_host(int port, std::string* why) {
    if (port < 1 || port > 65535) {
        if (why) *why = "the port must be 1 to 65535";
        return nullptr;
    }
    if (!enet_ready()) {
        if (why) *why = "the network library cannot start";
        return nullptr;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(port);
    errno = 0;
    ENetHost* host = make_host(&address, kPeers);
    if (!host) {
        if (why) *why = errno != 0 ? std::strerror(errno) : "the port cannot be opened";
        return nullptr;
    }
    auto link = std::make_shared<NetLink>();
    link->host = host;
    return link;
}

NetLinkRef net_join(const std::string& name, int port, std::string* why) {
    if (port < 1 || port > 65535) {
        if (why) *why = "the port must be 1 to 65535";
        return nullptr;
    }
    if (name.find(':') != std::string::npos) {
        if (why) *why = "this build's network library (ENet 1.3) reaches IPv4 addresses only";
        return nullptr;
    }
    if (!enet_ready()) {
        if (why) *why = "the network library cannot start";
        return nullptr;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, name.c_str()) != 0) {
        if (why) *why = "no IPv4 address found for that name";
        return nullptr;
    }
    address.port = static_cast<enet_uint16>(port);
    ENetHost* host = make_host(nullptr, 1);
    if (!host) {
        if (why) *why = std::strerror(errno);
        return nullptr;
    }
    auto link = std::make_shared<NetLink>();
    link->host = host;
    link->joining = true;
    link->started = enet_time_get();
    link->peer = enet_host_connect(host, &address, kChannels, 0);
    if (!link->peer) {
        if (why) *why = "no connection could be started";
        return nullptr;
    }
    adopt_peer(*link, link->peer);
    return link;
}

void net_send(const NetLinkRef& link, const std::uint8_t* data, std::size_t size, bool reliable) {
    if (!link || !link->peer || !link->connected) return;
    ENetPacket* packet =
        enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet) return;
    if (enet_peer_send(link->peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    link->said = enet_time_get();
    // Out now rather than with the next poll, a frame later: a key's way to the other
    // screen is one frame shorter (measured: 84 ms at 45..55 ms each way before, see
    // bench_net).
    enet_host_flush(link->host);
}

NetEvent net_poll(const NetLinkRef& link) {
    if (!link) return {};
    if (link->events.empty()) {
        ENetEvent e{};
        // Services the socket once, then takes every event it left, without waiting.
        int got = enet_host_service(link->host, &e, 0);
        while (got > 0) {
            take_event(*link, e);
            got = enet_host_check_events(link->host, &e);
        }
        check_silence(*link);
        keep_alive(*link);
    }
    if (link->events.empty()) return {};
    NetEvent event = std::move(link->events.front());
    link->events.pop_front();
    return event;
}

void net_disconnect(const NetLinkRef& link, int wait_ms) {
    if (!link || !link->host) return;
    if (link->peer) {
        enet_peer_disconnect_later(link->peer, kEndLeft);
        ENetEvent e{};
        // Bounded: the peer may be gone already.
        const enet_uint32 until = enet_time_get() + static_cast<enet_uint32>(wait_ms);
        while (enet_time_get() < until) {
            const int got = enet_host_service(link->host, &e, 10);
            if (got > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            if (got > 0 && e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == link->peer) break;
        }
        enet_peer_reset(link->peer);
    }
    link->peer = nullptr;
    link->connected = false;
    enet_host_flush(link->host);
}

NetTraffic net_traffic(const NetLinkRef& link) {
    if (!link || !link->host) return {};
    return {link->host->totalSentData, link->host->totalReceivedData};
}

int net_local_port(const NetLinkRef& link) {
    if (!link || !link->host) return 0;
    ENetAddress address{};
    if (enet_socket_get_address(link->host->socket, &address) != 0) return 0;
    return address.port;
}

int net_quiet_ms(const NetLinkRef& link) {
    if (!link || !link->peer || !link->connected) return 0;
    return static_cast<int>(ENET_TIME_DIFFERENCE(enet_time_get(), link->heard));
}

int net_round_trip_ms(const NetLinkRef& link) {
    if (!link || !link->peer) return 0;
    return static_cast<int>(link->peer->roundTripTime);
}

std::vector<std::string> local_addresses() {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        // Only IPv4: this build's ENet reaches nothing else.
        if (a->ifa_addr->sa_family != AF_INET) continue;
        const auto* four = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        // 127.x.x.x and 0.0.0.0 lead back to whichever machine uses them.
        const std::uint32_t host_order = ntohl(four->sin_addr.s_addr);
        if ((host_order >> 24) == 127 || host_order == 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &four->sin_addr, text, sizeof text)) continue;
        found.emplace_back(text);
    }
    freeifaddrs(list);
    return found;
}

}  // namespace platform
