// Port mapping through NAT-PMP (libnatpmp), on a worker thread: the router may take its time
// or never answer, and the game keeps its frames meanwhile. Everything the router says is
// checked by libnatpmp's reader (length, version, opcode, source) and again here (the kind of
// answer, the port, the address) before it is believed.
#include "platform/port_mapping.h"

#include <arpa/inet.h>
#include <natpmp.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
    if (send() < 0) return NATPMP_TRYAGAIN;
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
            if (send() < 0) return NATPMP_TRYAGAIN;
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

void work(const std::shared_ptr<PortMapping>& m, int port, in_addr_t gateway, bool forced) {
    PortMappingState state;
    state.state = PortMappingState::State::failed;
    natpmp_t n{};
    if (initnatpmp(&n, forced ? 1 : 0, gateway) < 0) {
        state.why = "No router was found (no default route)";
        publish(*m, state);
        const std::lock_guard<std::mutex> hold(m->mutex);
        m->done = true;
        m->changed.notify_all();
        return;
    }
    const auto answer_by = Clock::now() + std::chrono::milliseconds(kPortMappingAnswerMs);
    natpmpresp_t answer{};
    const auto ask_address = [&] { return sendpublicaddressrequest(&n); };
    const auto ask_mapping = [&](std::uint32_t lease) {
        return [&n, port, lease] {
            const auto p = static_cast<std::uint16_t>(port);
            return sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, p, p, lease);
        };
    };
    int got = ask(n, ask_address, NATPMP_RESPTYPE_PUBLICADDRESS, 0, answer_by, *m, true, answer);
    in_addr public_address{};
    if (got == 0) {
        public_address = answer.pnu.publicaddress.addr;
        got = ask(n, ask_mapping(kPortMappingLeaseSeconds), NATPMP_RESPTYPE_UDPPORTMAPPING, port,
                  Clock::now() + std::chrono::milliseconds(kPortMappingAnswerMs), *m, true, answer);
    }
    // Once the router has answered, a mapping it may have made is removed at the end even if
    // its answer never came.
    bool mapped = got == 0 || public_address.s_addr != 0;
    std::uint32_t lease = 0;
    if (got == NATPMP_TRYAGAIN) {
        state.why = "No router answered within " + std::to_string(kPortMappingAnswerMs / 1000) + " s";
    } else if (got == kOnlyOtherAnswers) {
        state.why = "The router's answers do not map this port";
    } else if (got != 0) {
        state.why = std::string("The router refused to pass the port on (") + refusal_text(got) + ")";
    } else if (answer.pnu.newportmapping.mappedpublicport == 0 || answer.pnu.newportmapping.lifetime == 0) {
        state.why = "The router's answer does not map this port";
    } else if (public_address.s_addr == 0) {
        state.why = "The router has no internet address yet";
    } else if (private_address(public_address)) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &public_address, text, sizeof text);
        state.why = std::string("The router's own address ") + text +
                    " is not on the internet: another router lies beyond it";
    } else {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &public_address, text, sizeof text);
        state.state = PortMappingState::State::mapped;
        state.public_address = text;
        state.public_port = answer.pnu.newportmapping.mappedpublicport;
        lease = answer.pnu.newportmapping.lifetime;
    }
    publish(*m, state);

    // Renewed at half its lease until the game ends (a router may grant a shorter one).
    while (state.state == PortMappingState::State::mapped) {
        std::unique_lock<std::mutex> hold(m->mutex);
        const auto renew_at = Clock::now() + std::chrono::seconds(std::max<std::uint32_t>(lease / 2, 1));
        if (m->changed.wait_until(hold, renew_at, [&] { return m->stop; })) break;
        hold.unlock();
        if (ask(n, ask_mapping(kPortMappingLeaseSeconds), NATPMP_RESPTYPE_UDPPORTMAPPING, port,
                Clock::now() + std::chrono::milliseconds(kPortMappingAnswerMs), *m, true, answer) == 0 &&
            answer.pnu.newportmapping.lifetime != 0) {
            lease = answer.pnu.newportmapping.lifetime;
        }
    }
    if (mapped) {
        // A lease of 0 removes the mapping.
        ask(n, ask_mapping(0), NATPMP_RESPTYPE_UDPPORTMAPPING, port,
            Clock::now() + std::chrono::milliseconds(kRemoveAnswerMs), *m, false, answer);
    }
    closenatpmp(&n);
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
