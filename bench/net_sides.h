// The two sides of a network match in one benchmark process, on real ENet links through the
// tests' UDP relay on loopback: each side's session, the player's hands that feed it, and one
// frame of a side (take in what arrived, advance or wait, send). bench_net paces the frames
// itself; bench_x11_net lets the real display pace them.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <memory>
#include <random>
#include <string>

#include "arena/arena.h"
#include "combat/frame_input.h"
#include "netplay/net_state.h"
#include "netplay/session.h"
#include "platform/image.h"
#include "platform/net.h"

namespace netbench {

// The relay's delay: 45..55 ms each way (100 ms round trip), with 5% of datagrams lost.
constexpr int kOneWayMs = 45;
constexpr int kJitterMs = 10;
constexpr int kLossPercent = 5;

// Map 3, the one with the most blocks, with the game's block image.
TArenaRef busiest_arena();

// A player's hands: drive in long stretches, turns and shots now and then.
struct Hands {
    std::mt19937 rng;
    bool forward = true;
    int stretch = 0;
    TankInput Sample();
};

// A session with the match it plays, host (0) or joiner (1), input delay 0.
struct MatchHolder {
    netplay::MatchGame game;
};
class MatchSession : private MatchHolder, public netplay::Session {
public:
    MatchSession(TMatch start, int player);
    using Session::Advance;
    void Advance(TankInput sample) { Session::Advance(sample.Bits()); }
    const TMatch& Match() const { return game.Match(); }
    // The clock reading of the frame last played, which the picture of Match() shows.
    int ShownClock() const { return game.Clock(Frame() == 0 ? 0 : Frame() - 1); }
};

struct Side {
    platform::NetLinkRef link;
    std::unique_ptr<MatchSession> session;
    Hands hands;
    double worst_cpu_ms = 0;
};

// Takes in what arrived for `s`: the other side's inputs and state hashes.
void take(Side& s);
// Sends `s`'s unacknowledged inputs and its state hashes.
void send(Side& s);

// The relay between the sides (stopped by its id) and both ends of the link through it.
struct Link {
    pid_t relay = -1;
    Side host;
    Side join;
    std::string error;  // why there is no link, when there is none
    bool ok() const { return error.empty(); }
};
// Starts the relay for `seconds` and connects a host and a joiner through it; the sessions
// are left to the caller. The relay is stopped by StopRelay.
Link Connect(int seconds);
void StopRelay(Link& link);

// A fresh session of `side` on `arena`, the explosion drawn with `explosion` (may be null
// where nothing is drawn).
std::unique_ptr<MatchSession> NewSession(const TArenaRef& arena, const platform::ImageRef& explosion, int player);

// Milliseconds on `clock`.
double now_ms(clockid_t clock = CLOCK_MONOTONIC);

}  // namespace netbench
