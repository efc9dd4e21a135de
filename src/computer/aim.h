// The computer player's aim: its shots played forward against the other tank on copies of
// both, and an atlas of where shots fired from the nodes go.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "arena/arena.h"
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

// One place of a shot, after its owner's update of that frame, and the bounces before it.
struct ShotPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t bounces = 0;
};

// Where a shot fired from a node goes: the tank on the node's spot turns to a heading and
// drives, and the shot it fires flies on, played once per node and heading with the game's
// own tank and bullet code and kept for the match (the blocks never change).
class ShotAtlas {
public:
    // Paths are kept up to their (bounces + 1)-th bounce, at most `frames` frames.
    ShotAtlas(int bounces, int frames) : bounces_(bounces), frames_(frames) {}

    // The path from node `cell` at `to`; played now when the budget allows, else null.
    const std::vector<ShotPoint>* Path(TArena& arena, const TTank& me, int cell, int to,
                                       const platform::ImageRef& shot_image, Budget& budget);

    // The first frame, counted from the firing frame, whose place on `path` after at most
    // `bounces` bounces lies within `reach` pixels of (x, y) along both axes; -1 for none.
    static int Reaches(const std::vector<ShotPoint>& path, int x, int y, int reach, int bounces);

private:
    int bounces_;
    int frames_;
    std::unordered_map<int, std::vector<ShotPoint>> paths_;  // by cell * 8 + heading
};

}  // namespace computer
