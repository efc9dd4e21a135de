// The computer player's aim: its shots played forward against the other tank on copies of
// both, and the places from which the other tank can be shot at.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "combat/heading.h"
#include "combat/tank.h"
#include "computer/dice.h"
#include "computer/ground.h"
#include "computer/lookahead.h"
#include "computer/seeing.h"
#include "computer/skill.h"

namespace computer {

// Plays forward the shot that `me` fires in frame `frame` turning by `turn` (-1, 0, +1) with
// drive held, against `target`, which stands from now on: copies of both tanks update frame
// by frame as the match updates them, the target first, the target held while its
// explosion lasts. Returns the
// frame from now in which the target's own hit test finds the shot, or -1: no shot leaves
// (the tank is blocked or its bullet is still in flight), the shot bounces off blocks more
// than `bounces` times first, or `horizon` frames pass without a hit.
int ForecastShot(TArena& arena, const TTank& me, int turn, const Judgement& target, int bounces,
                 int horizon, int frame, const platform::ImageRef& shot_image, Budget& budget);

// Whether a direct shot this frame at heading `to` could meet a tank at (x, y): the tank
// lies ahead along the line the shot starts on, close enough to it to be worth a forecast.
bool InLine(const TTank& me, int to, int x, int y);

// A tank fires in an update whose bullet step leaves it without a bullet.
inline bool Loaded(const TTank& tank) { return !tank.bullet || tank.bullet->expired; }

// Where shots at a tank can be fired from. A shot's way runs both ways: played outwards from
// the tank's place along each of its eight headings with the game's own bullet code, it
// passes over the nodes from which a shot fired back along it reaches the tank. Each node
// keeps the quickest such shot: its heading and its frames, for any number of bounces up
// to the finder's, and for none. The lines are played a few at a time, frame by frame,
// after the tank has moved.
class LineFinder {
public:
    LineFinder(const Ground& ground, int bounces, int frames);

    // Aims at a tank at (x, y): the lines are played afresh unless it is within a few
    // pixels of where they were played from.
    void Aim(int x, int y);
    // Plays lines still to play while the frame's share of the budget lasts.
    void Work(TArena& arena, const platform::ImageRef& shot_image, Budget& budget);
    // Whether every line from the tank's place has been played.
    bool Done() const { return next_heading_ >= heading::kCount; }

    struct Line {
        int frames = -1;  // frames of the quickest shot from the node, -1 for none
        int heading = 0;  // the heading it is fired at
    };
    // The quickest shot from node `cell` with up to the finder's bounces, and with none.
    Line From(int cell) const { return any_[static_cast<std::size_t>(cell)]; }
    Line DirectFrom(int cell) const { return direct_[static_cast<std::size_t>(cell)]; }

private:
    void Note(int cell, int frames, int to, int bounces);

    const Ground& ground_;
    int bounces_;
    int frames_;
    int x_ = -10000, y_ = -10000;
    int next_heading_ = heading::kCount;
    std::vector<Line> any_;
    std::vector<Line> direct_;
};

// The player's finger on the fire key: how far off it judges the other tank when aiming,
// and a shot it has made up its mind to, pressed after a moment's hesitation.
class Trigger {
public:
    // Moves `judged` by the aim error of the moment: rolled afresh every half second, up
    // to the skill's error along each axis.
    void Misjudge(Judgement& judged, int frame, const Skill& skill, Dice& dice);

    // This frame's keys, firing when a shot it plays forward hits `aimed` no sooner than
    // frame `earliest_hit` (the respite after an explosion), and never while `hold` (a shot
    // could land too soon after the other tank's explosion, a shot made up to included): turning by at most one press
    // this frame from the way `keys` turn, driving (a shot needs a drive step). Shots are
    // played only along a line to `aimed` or, from a node's spot, along a line `lines`
    // found. A shot made up to is pressed after the skill's hesitation, holding the heading
    // meanwhile.
    TankInput Pull(TArena& arena, const TTank& me, const Judgement& aimed, TankInput keys, int frame,
                   int earliest_hit, bool hold, const Skill& skill, const Ground& ground, const LineFinder& lines,
                   const platform::ImageRef& shot_image, Dice& dice, Budget& budget);

    // Forgets a shot it had made up its mind to (the tank exploded).
    void Forget() { fire_frame_ = -1; }

private:
    int fire_frame_ = -1;  // the frame a shot made up to is pressed in, -1 for none
    int fire_heading_ = 0;
    int error_x_ = 0, error_y_ = 0;
    int error_frame_ = -1 << 20;
};

}  // namespace computer
