// Port mapping through NAT-PMP (libnatpmp) or UPnP-IGD (miniupnpc), on a worker thread: the router may take its time
// or never answer, and the game keeps its frames meanwhile. Everything the router says is
// checked by libnatpmp's reader (length, version, opcode, source) and again here (the kind of
// answer, the port, the address) before it is believed.
#include "platform/port_mapping.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

struct PortMapping {
    std::mutex mutex;
    std::condition_variable changed;
    PortMappingState state;
    bool stop = false;  // the game asked for the end
    bool done = false;  // the worker has finished (the mapping removed, or given up)
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRemoveAnswerMs = 1000;

bool stop_asked(PortMapping& m) {
    const std::lock_guard<std::mutex> hold(m.mutex);
    return m.stop;
}

void publish(PortMapping& m, const PortMappingState& state) {
    const std::lock_guard<std::mutex> hold(m.mutex);
    m.state = state;
    m.changed.notify_all();
}

// The router's own word that it will not (as opposed to silence or a packet that is not an
// answer at all, which leave the question open until its deadline).
bool refusal(int code) {
    return code == NATPMP_ERR_NOTAUTHORIZED || code == NATPMP_ERR_NETWORKFAILURE ||
           code == NATPMP_ERR_OUTOFRESOURCES;
}

// libnatpmp reads an answer's fields without looking at its length: datagrams that are not
// exactly the size of the answer their opcode names are taken off the socket first.
void drop_malformed(int socket) {
    for (int datagrams = 0; datagrams < 64; ++datagrams) {
        unsigned char head[2] = {};
        const ssize_t size = ::recv(socket, head, sizeof head, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0) return;
        const bool well_formed = (size == 12 && head[1] == 128) || (size == 16 && (head[1] == 129 || head[1] == 130));
        if (well_formed) return;
        ::recv(socket, head, sizeof head, MSG_DONTWAIT);
    }
}

const char* refusal_text(int code) {
    if (code == NATPMP_ERR_NOTAUTHORIZED) return "not allowed";
    if (code == NATPMP_ERR_NETWORKFAILURE) return "it is not connected";
    return "it has no room left";
}

// What ask() returns when answers came, but none to the question asked.
constexpr int kOnlyOtherAnswers = -1000;
// Questions asked again after an answer to another one, at most, per question.
constexpr int kMostAskedAgain = 20;

// Sends a request (through `send`) and waits for the answer of type `expected` (for a mapping,
// of `port`) until `deadline`, or until the game asks for the end when `stoppable`. 0 with
// `answer` filled, a refusal code, kOnlyOtherAnswers, or NATPMP_TRYAGAIN when nothing came.
template <class Send>
int ask(natpmp_t& n, Send send, std::uint16_t expected, int port, Clock::time_point deadline, PortMapping& m,
        bool stoppable, natpmpresp_t& answer) {
    // A send that fails (the network still coming up) is tried again by the reader's own
    // schedule, as a lost one is.
    send();
    int asked_again = 0;
    for (int rounds = 0; rounds < 100000 && Clock::now() < deadline; ++rounds) {
        if (stoppable && stop_asked(m)) return NATPMP_TRYAGAIN;
        timeval wait{};
        if (getnatpmprequesttimeout(&n, &wait) < 0) wait = {};
        // At most 50 ms at a time: the end of the game is looked at that often.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        long long wait_us = static_cast<long long>(wait.tv_sec) * 1000000 + wait.tv_usec;
        wait_us = std::max(0LL, std::min({wait_us, static_cast<long long>(left), 50000LL}));
        wait.tv_sec = static_cast<time_t>(wait_us / 1000000);
        wait.tv_usec = static_cast<suseconds_t>(wait_us % 1000000);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(n.s, &readable);
        if (::select(n.s + 1, &readable, nullptr, nullptr, &wait) > 0) drop_malformed(n.s);
        const int got = readnatpmpresponseorretry(&n, &answer);
        const bool ours = got == 0 && answer.type == expected &&
                          (expected == NATPMP_RESPTYPE_PUBLICADDRESS || answer.pnu.newportmapping.privateport == port);
        if (ours) return 0;
        if (refusal(got)) return got;
        // An answer to another question (the reader then holds none pending): ask again.
        if (got == 0 || got == NATPMP_ERR_NOPENDINGREQ) {
            if (++asked_again > kMostAskedAgain) return kOnlyOtherAnswers;
            send();
        }
    }
    return asked_again > 0 ? kOnlyOtherAnswers : NATPMP_TRYAGAIN;
}

// 10/8, 172.16/12, 192.168/16 and 100.64/10 (a carrier's own NAT): not reachable from the
// internet, so a router that calls one its public address sits behind another.
bool private_address(in_addr address) {
    const std::uint32_t a = ntohl(address.s_addr);
    return (a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8 || (a >> 22) == (0x6440 >> 6);
}

std::string dotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// What one protocol got from the router.
struct Outcome {
    bool answered = false;  // a router spoke this protocol (then no other is tried)
    bool to_remove = false; // a mapping may exist and is taken back at the end
    PortMappingState state;
    std::uint32_t lease = 0;  // seconds, for the renewals
};

// The router's public address checked as the game will show it.
void take_public_address(Outcome& out, in_addr address, int public_port, std::uint32_t lease) {
    if (address.s_addr == 0) {
        out.state.why = "The router has no internet address yet";
    } else if (private_address(address)) {
        out.state.why = "The router's own address " + dotted(address) + " is not on the internet: another router lies beyond it";
    } else {
        out.state.state = PortMappingState::State::mapped;
        out.state.public_address = dotted(address);
        out.state.public_port = public_port;
        out.lease = lease;
    }
}

// NAT-PMP: two questions over UDP to the default gateway.
class NatPmp {
public:
    NatPmp(PortMapping& m, int port, in_addr_t gateway, bool forced) : m_(m), port_(port) {
        ready_ = initnatpmp(&n_, forced ? 1 : 0, gateway) >= 0;
    }
    ~NatPmp() {
        if (ready_) closenatpmp(&n_);
    }
    NatPmp(const NatPmp&) = delete;
    NatPmp& operator=(const NatPmp&) = delete;

    bool has_gateway() const { return ready_; }

    Outcome map(int answer_ms) {
        Outcome out;
        out.state.state = PortMappingState::State::failed;
        if (!ready_) return out;
        natpmpresp_t answer{};
        const auto ask_address = [this] { return sendpublicaddressrequest(&n_); };
        int got = ask(n_, ask_address, NATPMP_RESPTYPE_PUBLICADDRESS, 0,
                      Clock::now() + std::chrono::milliseconds(answer_ms), m_, true, answer);
        if (got == NATPMP_TRYAGAIN) return out;
        out.answered = true;
        in_addr public_address{};
        if (got == 0) {
            public_address = answer.pnu.publicaddress.addr;
            // Once the router has answered, a mapping it may have made is removed at the end
            // even if its answer never came.
            out.to_remove = true;
            got = ask(n_, asking(kPortMappingLeaseSeconds), NATPMP_RESPTYPE_UDPPORTMAPPING, port_,
                      Clock::now() + std::chrono::milliseconds(kPortMappingAnswerMs), m_, true, answer);
        }
        if (got == NATPMP_TRYAGAIN) {
            out.state.why = "The router stopped answering";
        } else if (got == kOnlyOtherAnswers) {
            out.state.why = "The router's answers do not map this port";
        } else if (got != 0) {
            out.state.why = std::string("The router refused to pass the port on (") + refusal_text(got) + ")";
        } else if (answer.pnu.newportmapping.mappedpublicport == 0 || answer.pnu.newportmapping.lifetime == 0) {
            out.state.why = "The router's answer does not map this port";
        } else {
            take_public_address(out, public_address, answer.pnu.newportmapping.mappedpublicport,
                                answer.pnu.newportmapping.lifetime);
        }
        return out;
    }
    // The lease the router granted this time, 0 when it did not answer.
    std::uint32_t renew() {
        natpmpresp_t answer{};
        const int got = ask(n_, asking(kPortMappingLeaseSeconds), NATPMP_RESPTYPE_UDPPORTMAPPING, port_,
                            Clock::now() + std::chrono::milliseconds(kPortMappingAnswerMs), m_, true, answer);
        return got == 0 ? answer.pnu.newportmapping.lifetime : 0;
    }
    void remove() {
        natpmpresp_t answer{};
        // A lease of 0 removes the mapping.
        ask(n_, asking(0), NATPMP_RESPTYPE_UDPPORTMAPPING, port_,
            Clock::now() + std::chrono::milliseconds(kRemoveAnswerMs), m_, false, answer);
    }

private:
    std::function<int()> asking(std::uint32_t lease) {
        return [this, lease] {
            const auto p = static_cast<std::uint16_t>(port_);
            return sendnewportmappingrequest(&n_, NATPMP_PROTOCOL_UDP, p, p, lease);
        };
    }
    PortMapping& m_;
    int port_;
    natpmp_t n_{};
    bool ready_ = false;
};

// UPnP-IGD: a multicast search for the gateway device, then SOAP calls to it over HTTP.
class Upnp {
public:
    explicit Upnp(int port) : port_(std::to_string(port)) {}
    ~Upnp() {
        if (found_) FreeUPNPUrls(&urls_);
    }
    Upnp(const Upnp&) = delete;
    Upnp& operator=(const Upnp&) = delete;

    Outcome map(int search_ms) {
        Outcome out;
        out.state.state = PortMappingState::State::failed;
        int error = 0;
        // Every kind of gateway asked for at once, so the search lasts `search_ms`, not that
        // for each kind in turn.
        static const char* const kinds[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                            "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
                                            "urn:schemas-upnp-org:service:WANIPConnection:1",
                                            "urn:schemas-upnp-org:service:WANIPConnection:2",
                                            "urn:schemas-upnp-org:service:WANPPPConnection:1", nullptr};
        UPNPDev* devices =
            upnpDiscoverDevices(kinds, search_ms, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 1);
        if (!devices) return out;
        const int igd = UPNP_GetValidIGD(devices, &urls_, &data_, lan_, sizeof lan_);
        freeUPNPDevlist(devices);
        if (igd == 0) return out;
        found_ = true;
        out.answered = true;
        if (igd == 3) {
            out.state.why = "A UPnP device answered, but it is no internet gateway";
            return out;
        }
        char external[64] = {};
        in_addr public_address{};
        if (UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, external) != UPNPCOMMAND_SUCCESS ||
            inet_pton(AF_INET, external, &public_address) != 1) {
            public_address.s_addr = 0;
        }
        int got = add(kPortMappingLeaseSeconds);
        if (got == 725) {
            // OnlyPermanentLeasesSupported: such a router keeps the mapping until the game
            // takes it back, or until it restarts.
            got = add(0);
        }
        if (got != UPNPCOMMAND_SUCCESS) {
            const char* text = strupnperror(got);
            out.state.why = std::string("The router refused to pass the port on (") + (text ? text : "error " + std::to_string(got)) + ")";
            return out;
        }
        out.to_remove = true;
        take_public_address(out, public_address, std::stoi(port_), kPortMappingLeaseSeconds);
        return out;
    }
    std::uint32_t renew() { return add(kPortMappingLeaseSeconds) == UPNPCOMMAND_SUCCESS ? kPortMappingLeaseSeconds : 0; }
    void remove() { UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, port_.c_str(), "UDP", nullptr); }

private:
    int add(int lease) {
        const std::string seconds = std::to_string(lease);
        return UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, port_.c_str(), port_.c_str(), lan_,
                                   "Brakmoor", "UDP", nullptr, seconds.c_str());
    }
    std::string port_;
    bool found_ = false;
    UPNPUrls urls_{};
    IGDdatas data_{};
    char lan_[64] = {};
};

// Renews the mapping at half its lease until the game ends, then takes it back.
template <class Protocol>
void hold_then_remove(PortMapping& m, Protocol& router, const Outcome& out) {
    std::uint32_t lease = out.lease;
    while (out.state.state == PortMappingState::State::mapped) {
        std::unique_lock<std::mutex> hold(m.mutex);
        const auto renew_at = Clock::now() + std::chrono::seconds(std::max<std::uint32_t>(lease / 2, 1));
        if (m.changed.wait_until(hold, renew_at, [&] { return m.stop; })) break;
        hold.unlock();
        // A router may grant a shorter lease than asked; one that did not answer is asked
        // again at the same pace.
        if (const std::uint32_t granted = router.renew(); granted != 0) lease = granted;
    }
    if (out.to_remove) router.remove();
}

// NAT-PMP is asked first (a router that speaks it answers in milliseconds), then UPnP-IGD,
// each for half the time the player waits.
void work(const std::shared_ptr<PortMapping>& m, int port, in_addr_t gateway, bool forced) {
    NatPmp pmp(*m, port, gateway, forced);
    Outcome out = pmp.map(kPortMappingAnswerMs / 2);
    if (out.answered) {
        publish(*m, out.state);
        hold_then_remove(*m, pmp, out);
    } else {
        Upnp upnp(port);
        out = stop_asked(*m) ? Outcome{} : upnp.map(kPortMappingAnswerMs / 2);
        if (!out.answered) {
            out.state.state = PortMappingState::State::failed;
            out.state.why = pmp.has_gateway()
                                ? "No router answered within " + std::to_string(kPortMappingAnswerMs / 1000) + " s"
                                : "No router was found (no default route)";
        }
        publish(*m, out.state);
        hold_then_remove(*m, upnp, out);
    }
    const std::lock_guard<std::mutex> hold(m->mutex);
    m->done = true;
    m->changed.notify_all();
}

}  // namespace

PortMappingRef start_port_mapping(int port, const std::string& gateway) {
    auto mapping = std::make_shared<PortMapping>();
    in_addr forced{};
    if (port < 1 || port > 65535) {
        mapping->state = {PortMappingState::State::failed, "", 0, "the port must be 1 to 65535"};
        mapping->done = true;
        return mapping;
    }
    if (!gateway.empty() && inet_pton(AF_INET, gateway.c_str(), &forced) != 1) {
        mapping->state = {PortMappingState::State::failed, "", 0, "the router's address is not an IPv4 address"};
        mapping->done = true;
        return mapping;
    }
    try {
        std::thread(work, mapping, port, forced.s_addr, !gateway.empty()).detach();
    } catch (const std::system_error&) {
        mapping->state = {PortMappingState::State::failed, "", 0, "no thread could be started to ask the router"};
        mapping->done = true;
    }
    return mapping;
}

PortMappingState poll_port_mapping(const PortMappingRef& mapping) {
    if (!mapping) return {PortMappingState::State::failed, "", 0, "no port mapping"};
    const std::lock_guard<std::mutex> hold(mapping->mutex);
    return mapping->state;
}

void end_port_mapping(const PortMappingRef& mapping, int wait_ms) {
    if (!mapping) return;
    std::unique_lock<std::mutex> hold(mapping->mutex);
    mapping->stop = true;
    mapping->changed.notify_all();
    mapping->changed.wait_for(hold, std::chrono::milliseconds(std::max(wait_ms, 0)), [&] { return mapping->done; });
}

}  // namespace platform
