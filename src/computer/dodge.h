// The computer player's dodging: the other tank's shot as judged, played forward, against the
// ways its own tank could go, with the game's own rules for both.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "combat/tank.h"
#include "computer/lookahead.h"
#include "computer/seeing.h"

namespace computer {

// A way to go for the next frames: turn to `heading` (one press a frame) and drive there,
// or stand once facing it.
struct Course {
    int heading = 0;
    bool drive = false;
    bool operator==(const Course&) const = default;
};

class Dodger {
public:
    // Plays the other tank's shot, as judged, `horizon` frames forward from frame `frame`:
    // held while its owner explodes, dropped past the `read_bounces`-th bounce (the player
    // does not see that far ahead). Notes whether it comes near where `me` could be.
    void Watch(TArena& arena, const Judgement& other, const TTank& me, int frame, int horizon,
               int read_bounces, Budget& budget);

    // Whether the watched shot comes within a tank's reach of anywhere `me` could drive to
    // before it gets there.
    bool Threat() const { return threat_; }

    // The frame from now in which the watched shot hits `me` going `course`, by the tank's
    // own hit test on a copy; -1 when it never does within the horizon.
    int FirstHit(TArena& arena, const TTank& me, const Course& course, int frame,
                 Budget& budget);

private:
    struct Place {
        bool live = false;
        TBullet shot;
    };
    std::vector<Place> places_;  // the shot in each frame from now, after its owner's update
    TTank holder_;               // the other tank, carrying the shot for each frame's hit test
    bool threat_ = false;
};

}  // namespace computer
