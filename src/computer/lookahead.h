// The computer player's look ahead: copies of the game's own tanks and bullets played forward
// with the game's own rules, and the work that costs.
#pragma once

#include <cstdint>

#include "combat/frame_input.h"
#include "combat/tank.h"
#include "computer/skill.h"
#include "platform/image.h"

namespace computer {

// A tank to play forward: a copy of `tank` with a copy of its bullet, so nothing done to it
// reaches the match. `with_bullet` false leaves the copy without a bullet.
TTank CopyOf(const TTank& tank, bool with_bullet = true);

// The clock reading a forecast gives the player's frame `frame`: frames at 60 a second from
// the start of the match. A forecast compares only readings of its own.
constexpr int ClockAt(int frame) {
    return static_cast<int>(FrameTime(frame));
}

// One frame's keys: turn presses (-1 anticlockwise, +1 clockwise), drive held, fire.
constexpr TankInput KeysOf(int turn, bool forward, bool fire = false) {
    TankInput keys;
    keys.turn_left = turn < 0;
    keys.turn_right = turn > 0;
    keys.forward = forward;
    keys.fire = fire;
    return keys;
}

// Keys that turn a tank facing `angle` towards heading `to`, one press a frame, driving
// when `drive` and the turn of this frame leaves it facing there.
TankInput KeysTowards(float angle, int to, bool drive);

// The thinking a frame may do, counted in tank and bullet updates played forward: about a
// tenth of a microsecond each (a tank's update with its probes and hit test). A frame's
// look ahead stops when its share is spent and goes on in the next.
class Budget {
public:
    explicit Budget(int limit) : limit_(limit) {}
    void Spend(int updates) { used_ += updates; }
    bool Left() const { return used_ < limit_; }
    // Whether no more than `share` has been spent yet: work that can wait for a later
    // frame takes only its share.
    bool Within(int share) const { return used_ < share; }

private:
    int limit_;
    int used_ = 0;
};

}  // namespace computer
