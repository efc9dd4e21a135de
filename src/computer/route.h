// The computer player's ways about the arena: which node to go to, and the keys that drive
// there over the nodes.
#pragma once

#include <functional>
#include <vector>

#include "combat/frame_input.h"
#include "combat/tank.h"
#include "computer/ground.h"

namespace computer {

// What the player wants of the place it goes to next.
struct Wish {
    Spot enemy;             // where the other tank is judged to be
    int near = 0;           // the distance from it the player wants to keep: at least this,
    int far = 0;            // at most this
    int max_steps = 0;      // nodes further than this many steps are not looked at
    int min_steps = 0;      // nor nodes nearer than this (a place to move on to)
    // Each node's worth besides distance, cost of the way and chance: its line of fire or
    // its cover, lower is better.
    std::function<int(int cell)> worth;
    // A random amount up to this is added to each node's score: the choice varies.
    int whim = 0;
};

class Route {
public:
    explicit Route(const Ground& ground) : ground_(ground) {}

    // The node `me` stands on or is driving to; else one it can drive onto from where it
    // is; -1 when there is none.
    int Node(const TTank& me);

    // The node that best answers `wish`, or -1. `roll(n)` gives a random number below n.
    int Pick(const TTank& me, const Wish& wish, const std::function<int(int)>& roll);

    // Keys for this frame that drive `me` over the nodes towards node `goal`; nothing
    // pressed once there, or when no way onto the nodes is found (lost() then tells).
    TankInput Toward(const TTank& me, int goal);

    // The tank has left its way (to dodge): the way on is found afresh.
    void Leave();

    // Ways keep this far off the other tank at `at`: the tank never drives into it.
    void KeepOff(Spot at, int distance);

    // Keys that drive `me` away from the other tank at `from`, off the nodes: of the
    // headings open for a stretch, the one that soonest gets furthest from it off its eight
    // lines of fire, keeping to the one chosen a frame before when as good.
    TankInput GetAway(const TTank& me, Spot from);
    // The first heading from `first` on, clockwise, along which `me` drives a few steps
    // without meeting a block; `first` when there is none.
    int OpenHeading(const TTank& me, int first) const;
    bool lost() const { return lost_; }

private:
    // The node nearest `me` that it can drive to straight, or along one axis and then the
    // other (the corner noted in via_); -1 for none.
    int EntryNode(const TTank& me);

    const Ground& ground_;
    Spot keep_off_at_{};
    int keep_off_ = 0;
    Spot to_goal_keep_off_at_{};
    int to_goal_keep_off_ = 0;
    std::vector<int> to_goal_;  // steps to the goal from each node
    int to_goal_cell_ = -1;
    std::vector<int> from_me_;  // steps from the tank's node, for Pick
    int waypoint_ = -1;         // the node being driven to, -1 while off the nodes
    Spot via_{};
    bool via_set_ = false;
    bool lost_ = false;
    int away_heading_ = -1;
};

}  // namespace computer
