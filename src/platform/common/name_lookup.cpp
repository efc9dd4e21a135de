// Name lookup on a worker thread: getaddrinfo may wait on a name server for many seconds
// (five a try, twice, by default), and the game must keep its frames and its Esc meanwhile.
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/net.h"

namespace platform {

namespace {

constexpr std::size_t kLongestName = 253;
// Workers that may wait on a name server at once, abandoned ones included: a player who
// leaves and tries again and again does not pile up threads without end.
constexpr int kMostWorkers = 4;
std::atomic<int> g_workers{0};

}  // namespace

// Shared by the game's handle and the worker, which outlives an abandoned handle.
struct NameLookup {
    std::mutex mutex;
    NameLookupResult result;
};

namespace {

NameLookupResult resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;  // this build's ENet reaches IPv4 only
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    NameLookupResult result;
    result.state = NameLookupResult::State::failed;
    if (error == EAI_NONAME || error == EAI_NODATA || error == EAI_ADDRFAMILY) {
        result.why = "no IPv4 address found for that name";
    } else if (error == EAI_AGAIN) {
        result.why = "the name server did not answer";
    } else if (error != 0) {
        result.why = gai_strerror(error);
    } else {
        for (const addrinfo* a = found; a; a = a->ai_next) {
            if (a->ai_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* four = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            if (!inet_ntop(AF_INET, &four->sin_addr, text, sizeof text)) continue;
            result.state = NameLookupResult::State::found;
            result.address = text;
            break;
        }
        if (result.state != NameLookupResult::State::found) result.why = "no IPv4 address found for that name";
    }
    if (found) ::freeaddrinfo(found);
    return result;
}

NameLookupRef failed_at_once(const std::string& why) {
    auto lookup = std::make_shared<NameLookup>();
    lookup->result.state = NameLookupResult::State::failed;
    lookup->result.why = why;
    return lookup;
}

}  // namespace

NameLookupRef start_name_lookup(const std::string& name) {
    if (name.empty()) return failed_at_once("no host name was given");
    if (name.size() > kLongestName) return failed_at_once("the host name is too long");
    if (name.find(':') != std::string::npos) {
        return failed_at_once("this build's network library (ENet 1.3) reaches IPv4 addresses only");
    }
    if (name.find('\0') != std::string::npos) return failed_at_once("the host name holds a zero byte");
    if (g_workers.fetch_add(1) >= kMostWorkers) {
        g_workers.fetch_sub(1);
        return failed_at_once("earlier lookups are still waiting for the name server: try again shortly");
    }
    auto lookup = std::make_shared<NameLookup>();
    try {
        std::thread([lookup, name] {
            NameLookupResult result = resolve(name);
            {
                const std::lock_guard<std::mutex> hold(lookup->mutex);
                lookup->result = std::move(result);
            }
            g_workers.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        g_workers.fetch_sub(1);
        return failed_at_once("no thread could be started for the lookup");
    }
    return lookup;
}

NameLookupResult poll_name_lookup(const NameLookupRef& lookup) {
    if (!lookup) return {NameLookupResult::State::failed, "", "no lookup"};
    const std::lock_guard<std::mutex> hold(lookup->mutex);
    return lookup->result;
}

}  // namespace platform
