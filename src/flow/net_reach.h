// What the host's waiting screen says about how other machines reach it: its addresses on
// the local network and, through the router, on the internet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/port_mapping.h"

// The lines for a host waiting on `port`, whose addresses for other machines are `addresses`
// (platform::local_addresses) and whose router was asked for the port (`mapping`, as
// platform::poll_port_mapping says it now; none with --no-port-mapping). Called each frame
// of the waiting screen: the router's answer comes in while the screen is up.
std::vector<std::string> reach_lines(int port, const std::vector<std::string>& addresses,
                                     const std::optional<platform::PortMappingState>& mapping);
