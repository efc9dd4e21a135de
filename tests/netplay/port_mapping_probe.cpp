// Asks the router for a port as the hosting game does, a frame at a time, then ends the
// mapping. Run by the tests in a network namespace whose default route leads to their own
// stand-in router.
//   port_mapping_probe PORT [HOLD_MS]
// HOLD_MS: how long the game goes on after the answer before it ends the mapping.
// Lines: "state mapped|failed", "public ADDRESS PORT", "why TEXT", "answered_ms N",
// "longest_poll_us N", "end_ms N".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/port_mapping.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    using Clock = std::chrono::steady_clock;
    using State = platform::PortMappingState::State;
    const auto start = Clock::now();
    const platform::PortMappingRef mapping = platform::start_port_mapping(std::atoi(argv[1]));
    platform::PortMappingState s;
    long long longest_poll_us = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const auto before = Clock::now();
        s = platform::poll_port_mapping(mapping);
        longest_poll_us = std::max<long long>(
            longest_poll_us, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count());
        if (s.state != State::asking) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::printf("state %s\n", s.state == State::mapped ? "mapped" : s.state == State::failed ? "failed" : "asking");
    std::printf("public %s %d\n", s.public_address.c_str(), s.public_port);
    std::printf("why %s\n", s.why.c_str());
    std::printf("answered_ms %lld\n", static_cast<long long>(answered));
    std::printf("longest_poll_us %lld\n", longest_poll_us);
    if (argc == 3) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    const auto before_end = Clock::now();
    platform::end_port_mapping(mapping, 1500);
    std::printf("end_ms %lld\n", static_cast<long long>(
                                      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before_end).count()));
    std::fflush(stdout);
    std::_Exit(0);
}
