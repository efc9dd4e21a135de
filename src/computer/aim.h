// The computer player's aim: its shots played forward against the other tank on copies of
// both, and the places from which the other tank can be shot at.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "combat/heading.h"
#include "combat/tank.h"
#include "computer/ground.h"
#include "computer/lookahead.h"
#include "computer/seeing.h"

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

}  // namespace computer
