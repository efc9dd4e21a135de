/*
 * Sets up a host and a joiner of a networked match for the benchmarks, joined through a forked
 * relay process on loopback. Connect must succeed before take and send are used. take drains a
 * side's link and feeds decoded inputs, acks and state hashes into its session. send writes that
 * session's outgoing inputs and hashes back to the link. StopRelay ends the relay child, and Hands
 * makes random key presses with driving held for stretches.
 */
#include "net_sides.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "combat/match.h"
#include "support/map_files.h"

namespace netbench {

// Milliseconds on the given clock: for example 2 s and 500000 ns give 2000.5.
double now_ms(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

TArenaRef busiest_arena() {
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(mapfiles::cells(mapfiles::path(BRAKMOOR_MAPS_DIR, 3)));
    return arena;
}

TankInput Hands::Sample() {
    std::uniform_int_distribution<int> d(0, 999);
    // stretch counts samples down; when it runs out, driving is redrawn (750 in 1000 forward) and
    // held for the next 0 to 199 samples (d/5 of 0..999).
    if (stretch-- <= 0) {
        forward = d(rng) < 750;
        stretch = d(rng) / 5;
    }
    // The first two fields are each set in 3% of samples, the fourth in 8%.
    return TankInput{d(rng) < 30, d(rng) < 30, forward, d(rng) < 80};
}

void take(Side& s) {
    for (platform::NetEvent e = platform::net_poll(s.link); e.kind != platform::NetEvent::Kind::none;
         e = platform::net_poll(s.link)) {
        // Other events are dropped, and so are messages that do not decode.
        if (e.kind != platform::NetEvent::Kind::received) continue;
        const auto m = netplay::Decode(e.data.data(), e.data.size());
        if (!m) continue;
        if (const auto* in = std::get_if<netplay::Inputs>(&*m)) {
            // The ack is passed on before the remote inputs it arrives with.
            s.session->TakeAck(in->ack);
            s.session->TakeRemote(in->first_frame, in->samples, in->advantage);
        } else if (const auto* h = std::get_if<netplay::StateHash>(&*m)) {
            s.session->TakeRemoteHash(h->frame, h->hash);
        }
    }
}

void send(Side& s) {
    // Inputs are sent with the last flag false, hashes below with it true.
    if (auto in = s.session->OutgoingInputs(0, true)) {
        const auto bytes = netplay::Encode(*in);
        platform::net_send(s.link, bytes.data(), bytes.size(), false);
    }
    for (const auto& h : s.session->TakeOutgoingHashes(0)) {
        const auto bytes = netplay::Encode(h);
        platform::net_send(s.link, bytes.data(), bytes.size(), true);
    }
}

Link Connect(int seconds) {
    Link link;
    // Ports come from the pid: pid 12345 gives host 28045 and relay 29045.
    const int host_port = 27700 + static_cast<int>(getpid() % 1000);
    const int relay_port = host_port + 1000;
    link.relay = fork();
    if (link.relay == 0) {
        const std::string a[] = {std::to_string(relay_port), std::to_string(host_port), std::to_string(kOneWayMs),
                                 std::to_string(kJitterMs), std::to_string(kLossPercent), "5",
                                 std::to_string(seconds)};
        execl(NET_RELAY_PATH, NET_RELAY_PATH, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str(),
              a[5].c_str(), a[6].c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from running the parent's exit
        // handlers.
        _exit(127);
    }
    // Gives the relay time to start before the join side connects to it.
    usleep(300000);
    std::string why;
    link.host = Side{platform::net_host(host_port, &why), nullptr, {std::mt19937(3)}};
    link.join = Side{platform::net_join("127.0.0.1", relay_port, &why), nullptr, {std::mt19937(4)}};
    bool host_up = false, join_up = false;
    // Polls both sides up to 500 times, 10 ms apart (about 5 s), until each reports connected.
    for (int i = 0; i < 500 && !(host_up && join_up); ++i) {
        for (Side* s : {&link.host, &link.join}) {
            for (platform::NetEvent e = platform::net_poll(s->link); e.kind != platform::NetEvent::Kind::none;
                 e = platform::net_poll(s->link)) {
                if (e.kind == platform::NetEvent::Kind::connected) (s == &link.host ? host_up : join_up) = true;
            }
        }
        usleep(10000);
    }
    if (!host_up || !join_up) link.error = "no link through the relay: " + (why.empty() ? "no answer" : why);
    return link;
}

void StopRelay(Link& link) {
    // A relay of -1 or 0 has no child to stop, so a second call does nothing.
    if (link.relay <= 0) return;
    kill(link.relay, SIGTERM);
    waitpid(link.relay, nullptr, 0);
    link.relay = -1;
}

// MatchHolder is a base listed before Session, so `game` exists before Session is given it.
MatchSession::MatchSession(TMatch start, int player)
    : MatchHolder{netplay::MatchGame(std::move(start), 0)},
      Session(game, player, 0, netplay::MatchGame::HeldBits()) {}

std::unique_ptr<MatchSession> NewSession(const TArenaRef& arena, const platform::ImageRef& explosion, int player) {
    return std::make_unique<MatchSession>(TMatch::Create(arena, explosion), player);
}

}  // namespace netbench
