// The computer player's dodging: the other tank's shot as judged, played forward, against the
// ways its own tank could go, with the game's own rules for both.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "combat/tank.h"
#include "computer/dice.h"
#include "computer/ground.h"
#include "computer/lookahead.h"
#include "computer/seeing.h"
#include "computer/skill.h"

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
    explicit Dodger(const Ground& ground) : ground_(ground) {}

    // This frame's keys with the other tank's shot in mind: `keys` while the shot, as
    // judged, misses the tank on that course, else the best way out of its path, kept a few
    // frames while it clears. A shot the player does not notice (by the skill's chance,
    // rolled once a shot) is not dodged at all. `stuck` says the tank has not been getting
    // anywhere; `left_way` is set when the keys leave the way it was driving.
    TankInput Steer(TArena& arena, const TTank& me, const Judgement& other, TankInput keys, int frame,
                    const Skill& skill, bool stuck, Dice& dice, Budget& budget, bool& left_way);
    // Forgets a dodge under way (the tank exploded).
    void Forget() { dodging_ = false; }

private:
    // Plays the other tank's shot, as judged, `horizon` frames forward from frame `frame`:
    // held while its owner explodes, dropped past the `read_bounces`-th bounce (the player
    // does not see that far ahead). Notes whether it comes near where `me` could be.
    void Watch(TArena& arena, const Judgement& other, const TTank& me, int frame, int horizon,
               int read_bounces, Budget& budget);

    // The frame from now in which the watched shot hits `me` going `course`, by the tank's
    // own hit test on a copy; -1 when it never does within the horizon.
    int FirstHit(TArena& arena, const TTank& me, const Course& course, int frame,
                 Budget& budget);

    struct Place {
        bool live = false;
        TBullet shot;
    };
    std::vector<Place> places_;  // the shot in each frame from now, after its owner's update
    TTank holder_;               // the other tank, carrying the shot for each frame's hit test
    bool threat_ = false;        // the watched shot comes near where the tank could be

    const Ground& ground_;
    int noticed_shot_ = -1;  // the shot (by the frame it was first seen) last rolled for
    bool noticed_ = false;
    bool dodging_ = false;   // a way out under way, and until when it is kept
    Course dodge_{};
    int dodge_until_ = 0;
};

}  // namespace computer
