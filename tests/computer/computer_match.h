// Whole matches of the computer player against a reference green, played through TMatch a
// frame at a time as the match loop plays them (without drawing: nothing of a match depends
// on its picture), and the checks of how the computer behaved in them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "combat/match.h"
#include "computer/computer.h"
#include "green_players.h"

namespace computertest {

// A fresh headless process with the images registered and the display open.
void StartPlatform();

// The shipped map file n (1 to 3).
std::string ShippedMap(int n);

// A maze of corridors three cells wide: the tanks start in one, split by a wall, and the
// way between them runs up two corridors, across the top and down again, while a dead end
// lies just below green's start.
std::string MazeMap();

constexpr int kFps = 60;

// One tank after a frame's updates.
struct TankState {
    int x = 0, y = 0, lives = 0, exploding = 0;
    float angle = 0.0f;
    int shot_birth = -1;  // birth_time of its bullet, -1 without one: a new value is a new shot
    int shot_x = 0, shot_y = 0;  // where that bullet is
};
struct FrameState {
    TankState green, red;
    int clock = 0;
};

struct MatchEnd {
    std::vector<FrameState> frames;  // after each frame's updates
    int green_lives = 0;
    int red_lives = 0;
    bool red_won() const { return red_lives > 0 && green_lives == 0; }
    bool green_won() const { return green_lives > 0 && red_lives == 0; }
    int Shots(bool red) const;
    double seconds() const { return static_cast<double>(frames.size()) / kFps; }
};

// Plays one match on `map` for at most `frame_limit` frames: `green` plays green and, when
// `level` is set, the computer red with `seed`; otherwise red presses nothing. `think`,
// when given, is told how long each of the computer's frames took, in microseconds of
// thread time.
MatchEnd PlayMatch(const std::string& map, std::optional<computer::Level> level, GreenPlayer& green,
                   std::uint64_t seed, int frame_limit,
                   const std::function<void(double)>& think = nullptr);

// The computer's conduct in one match, each count a breach of how it should play.
struct Conduct {
    // Stretches of more than a second with the tanks' pictures overlapping while red stood.
    int parked_in_contact = 0;
    // Stretches of more than two seconds of red standing still while green was there to
    // be fought (not exploding), unless red was behind cover with its shot in flight.
    int standing_about = 0;
    // Stretches of more than a second of red standing still while green explodes: waiting
    // on the spot for it to come out (but not beside green's shot, which lies where it was
    // when green was hit until green comes out, and still hits a tank that drives into it).
    int sat_by_explosion = 0;
    // Red's hits landing within a second after green's explosion ended, of shots red fired
    // before it ended: a shot timed to catch green as it comes out. Counted only for the
    // levels that let green get clear first (`respite`).
    int camped_hits = 0;
    // Stretches of more than two seconds in which red neither moved nor fired while both
    // tanks were whole: stuck, whatever the reason.
    int stalled = 0;
    // Red's hits landing within 30 frames (half a second) after green's explosion ended,
    // on any level and of any shot: a hit green had no time to get out of.
    int quick_return_hits = 0;
    std::string first;  // where the first breach was
    int Total() const {
        return parked_in_contact + standing_about + sat_by_explosion + camped_hits + stalled + quick_return_hits;
    }
};
Conduct Judge(const MatchEnd& end, const std::string& map, bool respite);

// The longest stretch, in frames, of green being there to hit (from the start, or from the
// end of its explosion) until red's next hit, or until the match ended without one.
int LongestWaitForHit(const MatchEnd& end);

}  // namespace computertest
