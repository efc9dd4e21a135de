// The computer player's eyes: what it has seen of the other tank, taken in a reaction time
// late, and where it judges that tank and its shot to be now.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "combat/tank.h"
#include "computer/lookahead.h"

namespace computer {

// What a player sees of a tank in one frame: where it stands and which way it faces, its
// last step, whether it is exploding, and its shot in flight.
struct Glimpse {
    int frame = 0;  // the player's frame it was taken in
    int x = 0, y = 0;
    int prev_x = 0, prev_y = 0;
    int dx = 0, dy = 0;
    float angle = 0.0f;
    bool exploding = false;
    bool shot = false;
    int shot_x = 0, shot_y = 0, shot_dx = 0, shot_dy = 0;
    int shot_seen = 0;  // the frame that shot was first in
};

// The other tank as the player judges it now.
struct Judgement {
    TTank tank;             // a copy where it is judged to be now, its shot with it
    bool driving = false;   // it was seen driving, so it is taken to drive on
    int frozen_frames = 0;  // frames from now that its explosion still holds it
    int shot_seen = -1;     // the frame its shot was first seen in: which shot it is
};

class Eyes {
public:
    explicit Eyes(int reaction_frames) : reaction_frames_(reaction_frames) {}

    // Takes in the other tank as the picture of the frame before `frame` shows it.
    void Look(const TTank& other, int frame);

    // The frame in which the other tank updates again after its last explosion, counted
    // from the frame it was hit in, the one before its explosion was first seen (an
    // explosion is seen at once: the player's own shot has just hit); -1 before any.
    int ExplosionEnd() const;

    // The other tank now: its glimpse of a reaction time ago played forward to now with the
    // game's rules, driving on as it was seen driving, its shot flying on. A shot is thus
    // noticed a reaction time after it first shows. `other` lends the pictures, `me` stands
    // in for the player's tank (without its shot), `shot_image` is the other tank's bullet
    // picture. With `play_forward` false the tank and its shot stay where they were seen:
    // a player who does not think ahead aims at what it saw. Called after Look.
    Judgement Judge(const TTank& other, const TTank& me, TArena& arena, int frame,
                    const platform::ImageRef& shot_image, bool play_forward, Budget& budget) const;

private:
    std::size_t SeenIndex() const;
    const Glimpse& Seen() const;

    int reaction_frames_;
    std::vector<Glimpse> seen_;  // the last glimpses, oldest first
    int explosion_start_ = -1;
};

}  // namespace computer
