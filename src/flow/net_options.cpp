// The command line's network arguments.
#include "flow/net_options.h"

#include "platform/net.h"

namespace {

constexpr std::string_view kHost = "--host";
constexpr std::string_view kJoin = "--join=";
constexpr std::string_view kDelay = "--input-delay=";
constexpr std::string_view kNoPortMapping = "--no-port-mapping";

// Creates the options on first use with the default port, so a lone flag such as --no-port-mapping
// still yields complete options; later calls return the same object.
NetOptions& options_in(std::optional<NetOptions>& net) {
    if (!net) {
        net.emplace();
        net->port = platform::kDefaultNetPort;
    }
    return *net;
}

// HOST, HOST:PORT, [ADDRESS] or [ADDRESS]:PORT; an address with two colons or more is an
// IPv6 address whole.
bool read_join(std::string_view text, NetOptions& options) {
    std::string_view host = text;
    std::optional<int> port = platform::kDefaultNetPort;
    // In the bracketed form, "[::1]:7000" gives host "::1" and port 7000, and "[::1]" keeps the
    // default port. Text after the "]" that doesn't start with ":" fails, and so does an empty
    // bracket.
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) return false;
            port = parse_port(rest.substr(1));
        }
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos &&
                                                         text.find(':', colon + 1) == std::string_view::npos) {
        // Only a single colon splits host from port, so "fe80::1" has two colons and stays whole
        // as the host, with the default port.
        host = text.substr(0, colon);
        port = parse_port(text.substr(colon + 1));
    }
    // Fields are written only after every check passes, so a failed parse leaves options
    // untouched.
    if (host.empty() || !port) return false;
    options.host = false;
    options.ask_address = false;
    options.address = std::string(host);
    options.port = *port;
    return true;
}

}  // namespace

std::optional<int> parse_port(std::string_view text) {
    // Five digits at most keeps the running value within int before the range check. "65536" is
    // refused there, "0" is refused too, and "08080" gives 8080.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

bool read_join_address(std::string_view text, NetOptions& options) {
    // Typed, pasted or read from a file: no host name holds a control character (a NUL
    // would cut the name short on its way to the resolver).
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    NetOptions read = options;
    if (!read_join(text, read)) return false;
    options = read;
    return true;
}

bool read_net_argument(std::string_view argument, std::optional<NetOptions>& net) {
    if (argument == kHost) {
        options_in(net).host = true;
        // A later --host resets the port chosen by an earlier --host=PORT.
        options_in(net).port = platform::kDefaultNetPort;
        return true;
    }
    // The "=" check keeps "--hostname" from matching, and "--host=" with nothing after it fails in
    // parse_port.
    if (argument.starts_with(kHost) && argument.size() > kHost.size() && argument[kHost.size()] == '=') {
        const std::optional<int> port = parse_port(argument.substr(kHost.size() + 1));
        if (!port) return false;
        options_in(net).host = true;
        options_in(net).port = *port;
        return true;
    }
    // This is "--join" alone: the join prefix without its "=".
    if (argument == kJoin.substr(0, kJoin.size() - 1)) {
        options_in(net).host = false;
        options_in(net).ask_address = true;
        return true;
    }
    if (argument.starts_with(kJoin)) {
        // Parsed into a copy, so a malformed --join= leaves net as it was, not even created.
        std::optional<NetOptions> parsed = net;
        if (!read_join(argument.substr(kJoin.size()), options_in(parsed))) return false;
        net = parsed;
        return true;
    }
    if (argument == kNoPortMapping) {
        options_in(net).port_mapping = false;
        return true;
    }
    if (argument.starts_with(kDelay) && argument.substr(kDelay.size()) == "auto") {
        options_in(net).auto_input_delay = true;
        options_in(net).input_delay = 0;
        return true;
    }
    // Exactly one character must follow, so "--input-delay=12" matches no branch and is refused.
    if (argument.starts_with(kDelay) && argument.size() == kDelay.size() + 1) {
        const char c = argument.back();
        if (c < '0' || c > '3') return false;
        options_in(net).input_delay = c - '0';
        options_in(net).auto_input_delay = false;
        return true;
    }
    return false;
}
