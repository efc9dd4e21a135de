// What the command line asks of a network match: host or join, where, and the input delay.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct NetOptions {
    bool host = false;     // true: wait for a player; false: join `address`
    std::string address;   // the host to join: a name or an address
    bool ask_address = false;  // --join alone: the join box asks for the host before the dialog
    int port = 0;          // the port to listen on or to join
    // Frames (0..3) before the local keys act; with `auto_input_delay` the game picks them
    // from the link's round trip (netplay::input_delay_for_round_trip) and this is unused.
    int input_delay = 0;
    bool auto_input_delay = true;
    std::string record_file;  // --record: each match saved here too (absolute), or empty
    bool port_mapping = true;  // the host asks its router to pass the port on (--no-port-mapping: not)
};

// "--host", "--host=PORT", "--join" (the host asked for in the join box), "--join=HOST",
// "--join=HOST:PORT", "--join=[IPV6]:PORT" (an IPv6 address without brackets takes no port),
// "--input-delay=N" (0..3) or "--input-delay=auto" (the default) and "--no-port-mapping":
// takes the argument
// into `net` and returns true; false for any other argument or for a malformed value.
bool read_net_argument(std::string_view argument, std::optional<NetOptions>& net);

// HOST, HOST:PORT, [ADDRESS] or [ADDRESS]:PORT, as --join= takes it, into `options` (which
// then asks for nothing more). False, leaving `options` as it was, for anything else, and
// for text that holds a control character.
bool read_join_address(std::string_view text, NetOptions& options);

// The port in `text`: digits only, 1..65535.
std::optional<int> parse_port(std::string_view text);
