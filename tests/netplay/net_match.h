// What the network-match tests share: the images registered on a fresh headless process,
// arenas from the shipped maps, players' key samples, and a match played straight through.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "combat/match.h"
#include "netplay/net_state.h"
#include "platform/headless_control.h"
#include "support/map_files.h"

namespace net_test {

inline void FreshProcess() {
    platform::headless::reset();
    register_embedded_images();
}

inline TArenaRef ShippedArena(int n) {
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(mapfiles::cells(mapfiles::path(BRAKMOOR_MAPS_DIR, n)));
    return arena;
}

inline netplay::NetState StartOf(const TArenaRef& arena) {
    return netplay::NetState{TMatch::Create(arena, nullptr), {}, {}};
}

// A player's hands, one sample a frame: drive held in long stretches, turns and shots
// tapped now and then, sometimes several keys in one frame.
inline std::vector<TankInput> RandomSamples(unsigned seed, std::size_t frames) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 999);
    std::vector<TankInput> out(frames);
    bool forward = true;
    int stretch = 0;
    for (TankInput& s : out) {
        if (stretch-- <= 0) {
            forward = d(rng) < 750;
            stretch = d(rng) / 5;
        }
        s.forward = forward;
        s.turn_left = d(rng) < 30;
        s.turn_right = d(rng) < 30;
        s.fire = d(rng) < 80;
    }
    return out;
}

// The clock every test match starts at: near the 32-bit wrap, so that is crossed too.
constexpr int kStartClock = 0x7fff'0000;

// A match played straight through, frame after frame, with the samples given: the state
// hash after each frame, up to the frame that ended it.
struct StraightPlay {
    std::vector<std::uint64_t> hashes;
    bool over = false;
    // What players must hear: (frame, tank 0 green / 1 red, sound 0 shot / 2 explosion),
    // found by a plain look at each tank after each frame.
    std::set<std::tuple<std::uint32_t, int, int>> shots_and_hits;
};
inline StraightPlay PlayStraight(const TArenaRef& arena, const std::vector<TankInput>& green,
                                 const std::vector<TankInput>& red) {
    StraightPlay play;
    netplay::NetState state = StartOf(arena);
    for (std::uint32_t f = 0; f < green.size() && !play.over; ++f) {
        const int clock = netplay::FrameClock(kStartClock, f);
        const int lives[2] = {state.match.green->lives, state.match.red->lives};
        play.over = netplay::PlayNetFrame(state, green[f], red[f], clock);
        play.hashes.push_back(state.Hash());
        const TTank* tanks[2] = {state.match.green.get(), state.match.red.get()};
        for (int t = 0; t < 2; ++t) {
            if (tanks[t]->bullet && tanks[t]->bullet->birth_time == clock) play.shots_and_hits.emplace(f, t, 0);
            if (tanks[t]->lives < lives[t]) play.shots_and_hits.emplace(f, t, 2);
        }
    }
    return play;
}

}  // namespace net_test
