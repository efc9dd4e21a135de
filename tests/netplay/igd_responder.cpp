// A stand-in UPnP internet gateway for the port-mapping tests, inside a network namespace the
// test made: answers the multicast search on 239.255.255.250:1900 joined on ADDRESS, serves
// its description and the WANIPConnection calls over HTTP on ADDRESS:49000, as told by MODE,
// and logs on stdout: "add PROTOCOL EXTERNAL INTERNAL CLIENT LEASE", "delete PROTOCOL
// EXTERNAL". Ends after 30 s or on SIGTERM.
//   igd_responder MODE ADDRESS
// Modes: answer (external address 203.0.113.7), conflict (the port is taken: error 718),
// permanent_only (error 725 for any lease but 0), private (external address 10.1.2.3),
// hostile (a description with a control address longer than any, cut off mid-element, and
// answers of random bytes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Written only by the SIGTERM handler and read by the main loop, so it is a volatile sig_atomic_t;
// the loop's 50 ms poll bounds how long a stop request waits to be seen.
volatile std::sig_atomic_t g_stop = 0;
// Set once in main before any socket is read; Serve reads the mode on every request to choose its
// answers.
std::string g_mode;
std::string g_address;

// The same port is bound in main and named in the SSDP LOCATION header, so the two always agree.
constexpr int kHttpPort = 49000;
constexpr const char* kService = "urn:schemas-upnp-org:service:WANIPConnection:1";

// The WANIPConnection service sits two devices deep, under WANDevice and WANConnectionDevice, with
// control URL /ctl/IPConn, the path Serve matches POSTs against.
std::string Description() {
    return std::string(
               "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
               "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
               "<friendlyName>Stand-in router</friendlyName><UDN>uuid:00000000-0000-0000-0000-000000000001</UDN>"
               "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
               "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1"
               "</serviceType><serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
               "<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL>"
               "<SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList>"
               "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
               "<serviceList><service><serviceType>") +
           kService +
           "</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
           "<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
           "<SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>"
           "</device></deviceList></device></deviceList></device></root>\r\n";
}

// Wraps an action answer or a fault in the SOAP envelope that both share.
std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           body + "</s:Body></s:Envelope>\r\n";
}

// The answer element is the action name plus "Response" in the service's namespace, so
// GetExternalIPAddress answers with GetExternalIPAddressResponse.
std::string Answer(const std::string& action, const std::string& values) {
    return Envelope("<u:" + action + "Response xmlns:u=\"" + kService + "\">" + values + "</u:" + action +
                    "Response>");
}

// Always a client fault carrying a UPnPError detail; Serve sends it with a 500 status.
std::string Fault(int code, const char* description) {
    return Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                    "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                    std::to_string(code) + "</errorCode><errorDescription>" + description +
                    "</errorDescription></UPnPError></detail></s:Fault>");
}

// The text between <NAME> and </NAME> in `body`.
std::string Value(const std::string& body, const std::string& name) {
    // Matches only a bare opening tag with no attributes, and only the first one. For
    // "<NewProtocol>UDP</NewProtocol>", open is 0, from is 0 + 11 + 2 = 13, close is 16, giving
    // "UDP"; a missing tag gives "".
    const std::size_t open = body.find("<" + name + ">");
    if (open == std::string::npos) return "";
    const std::size_t from = open + name.size() + 2;
    const std::size_t close = body.find("</" + name + ">", from);
    return close == std::string::npos ? "" : body.substr(from, close - from);
}

// One HTTP request on `fd`, answered, then the connection closed.
void Serve(int fd) {
    // Reading stops at whichever comes first: a complete request, 3 seconds, 64 KiB, or the peer
    // closing.
    std::string request;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Stays npos until the header ends, so the size check below cannot end the read early.
    std::size_t wanted = std::string::npos;
    while (std::chrono::steady_clock::now() < until && request.size() < 65536) {
        const std::size_t head_end = request.find("\r\n\r\n");
        if (head_end != std::string::npos && wanted == std::string::npos) {
            std::string lower = request.substr(0, head_end);
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::size_t length = lower.find("content-length:");
            // The 15 skips "content-length:" and stoul skips the spaces after it. A header ending
            // at 200 with length 300 gives wanted = 200 + 4 + 300 = 504; with no length the body
            // is taken as empty.
            wanted = head_end + 4 + (length == std::string::npos ? 0 : std::stoul(lower.substr(length + 15)));
        }
        if (request.size() >= wanted) break;
        pollfd p{fd, POLLIN, 0};
        // A 100 ms timeout returns to the loop test, so the 3-second deadline is still checked
        // while the client sends nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // On close or error the request is answered with whatever arrived.
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    std::string status = "200 OK";
    std::string body;
    // The hostile branches are tested first, so in that mode they take precedence over the normal
    // description and control answers.
    if (request.starts_with("GET /rootDesc.xml") && g_mode == "hostile") {
        body = Description();
        const std::size_t control = body.find("/ctl/IPConn");
        // Puts 5000 bytes into the control URL just before its path, and the resize then drops the
        // last 120 bytes so the document stops inside an element.
        body.insert(control, std::string(5000, 'A'));
        body.resize(body.size() - 120);
    } else if (request.starts_with("POST") && g_mode == "hostile") {
        // The seed is fixed, so each run sends the same 3000 bytes whatever the action or path.
        unsigned seed = 7;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1103515245u + 12345u;
            body.push_back(static_cast<char>(seed >> 16));
        }
        // The log line lets the test confirm the client was sent the garbage.
        std::printf("garbage answer\n");
        std::fflush(stdout);
    } else if (request.starts_with("GET /rootDesc.xml")) {
        body = Description();
    } else if (request.starts_with("POST /ctl/IPConn")) {
        // The action is taken from the "service#Action" text of the SOAPAction header, ending at a
        // quote or line end; a request without it falls through to the 401 fault.
        const std::size_t hash = request.find(std::string(kService) + "#");
        std::string action = hash == std::string::npos ? "" : request.substr(hash + std::strlen(kService) + 1);
        action = action.substr(0, action.find_first_of("\"\r\n"));
        // Only the private mode changes the external address, so every other mode reports the
        // public one.
        const std::string external = g_mode == "private" ? "10.1.2.3" : "203.0.113.7";
        if (action == "GetStatusInfo") {
            body = Answer(action,
                          "<NewConnectionStatus>Connected</NewConnectionStatus>"
                          "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError><NewUptime>1000</NewUptime>");
        } else if (action == "GetExternalIPAddress") {
            body = Answer(action, "<NewExternalIPAddress>" + external + "</NewExternalIPAddress>");
        } else if (action == "GetConnectionTypeInfo") {
            body = Answer(action,
                          "<NewConnectionType>IP_Routed</NewConnectionType>"
                          "<NewPossibleConnectionTypes>IP_Routed</NewPossibleConnectionTypes>");
        } else if (action == "AddPortMapping") {
            // The lease is compared as text, so in permanent_only only the exact string "0" is
            // accepted.
            const std::string lease = Value(request, "NewLeaseDuration");
            // Logged before the mode decides the outcome, so the log shows refused attempts as
            // well as accepted ones.
            std::printf("add %s %s %s %s %s\n", Value(request, "NewProtocol").c_str(),
                        Value(request, "NewExternalPort").c_str(), Value(request, "NewInternalPort").c_str(),
                        Value(request, "NewInternalClient").c_str(), lease.c_str());
            if (g_mode == "conflict") {
                status = "500 Internal Server Error";
                body = Fault(718, "ConflictInMappingEntry");
            } else if (g_mode == "permanent_only" && lease != "0") {
                status = "500 Internal Server Error";
                body = Fault(725, "OnlyPermanentLeasesSupported");
            } else {
                body = Answer(action, "");
            }
        } else if (action == "DeletePortMapping") {
            std::printf("delete %s %s\n", Value(request, "NewProtocol").c_str(),
                        Value(request, "NewExternalPort").c_str());
            body = Answer(action, "");
        } else {
            status = "500 Internal Server Error";
            body = Fault(401, "Invalid Action");
        }
        // Flushed for each control request so a parent reading the pipe sees each line as soon as
        // the request is handled.
        std::fflush(stdout);
    } else {
        // Unknown paths get an empty body, still with a Content-Length of 0.
        status = "404 Not Found";
    }
    const std::string reply = "HTTP/1.1 " + status +
                              "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage and an address that is not dotted IPv4 both exit 2, before any socket is made.
    if (argc != 3) return 2;
    g_mode = argv[1];
    g_address = argv[2];
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    in_addr address{};
    if (inet_pton(AF_INET, argv[2], &address) != 1) return 2;

    const int ssdp = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    ::setsockopt(ssdp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Bound to any address so datagrams sent to the multicast group reach the socket; the group is
    // joined on ADDRESS's interface only.
    any.sin_port = htons(1900);
    ip_mreq group{};
    inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
    group.imr_interface = address;
    if (::bind(ssdp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::setsockopt(ssdp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        std::perror("igd_responder: ssdp");
        return 1;
    }
    const int http = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(http, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kHttpPort);
    at.sin_addr = address;
    if (::bind(http, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(http, 8) != 0) {
        std::perror("igd_responder: http");
        return 1;
    }
    // Printed only after both sockets are bound and listening, so a script waiting for "ready" can
    // start the client at once.
    std::printf("ready\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_stop && std::chrono::steady_clock::now() < end) {
        pollfd fds[2] = {{ssdp, POLLIN, 0}, {http, POLLIN, 0}};
        // The 50 ms timeout lets the loop notice SIGTERM and the 30-second end even when nothing
        // arrives.
        if (::poll(fds, 2, 50) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            char buffer[2048];
            sockaddr_in from{};
            socklen_t from_size = sizeof from;
            const ssize_t n =
                ::recvfrom(ssdp, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
            if (n > 0) {
                const std::string search(buffer, static_cast<std::size_t>(n));
                // The header name must be exactly "ST:" after a line break, and leading spaces of
                // the value are trimmed; a search without it gives an empty ST that matches
                // nothing.
                const std::size_t st_at = search.find("\r\nST:");
                std::string st = st_at == std::string::npos ? "" : search.substr(st_at + 5);
                st = st.substr(0, st.find("\r\n"));
                while (!st.empty() && st.front() == ' ') st.erase(0, 1);
                // Only searches for the gateway device type or the WANIPConnection service are
                // answered; other searches and other messages are ignored.
                if (search.starts_with("M-SEARCH") &&
                    (st == "urn:schemas-upnp-org:device:InternetGatewayDevice:1" || st == kService)) {
                    // The answer goes unicast to the searcher and points LOCATION at rootDesc.xml
                    // on the HTTP port.
                    const std::string reply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: " + st +
                                              "\r\nUSN: uuid:00000000-0000-0000-0000-000000000001::" + st +
                                              "\r\nEXT:\r\nSERVER: Linux UPnP/1.1 Stand-in/1.0\r\nLOCATION: http://" +
                                              g_address + ":" + std::to_string(kHttpPort) + "/rootDesc.xml\r\n\r\n";
                    ::sendto(ssdp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_size);
                }
            }
        }
        if (fds[1].revents & POLLIN) {
            // Each connection is served to completion before the loop polls again, so SSDP
            // searches wait while a slow client takes up to Serve's 3 seconds.
            const int client = ::accept(http, nullptr, nullptr);
            if (client >= 0) Serve(client);
        }
    }
    return 0;
}
