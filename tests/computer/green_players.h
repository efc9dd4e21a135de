// Reference players for the green tank, to measure the computer player against: one that
// stands still, one that mashes keys, one that drives at red and fires when lined up, and
// that one again stepping aside from red's shots after a person's reaction time. They see
// the match as it is and play by plain rules of their own, written apart from the computer
// player's code so that they share none of its faults.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "combat/frame_input.h"
#include "combat/match.h"

namespace computertest {

class GreenPlayer {
public:
    virtual ~GreenPlayer() = default;
    // Green's keys for this frame, before the tanks update.
    virtual TankInput Play(const TMatch& match) = 0;
};

// Presses nothing.
class StandingGreen : public GreenPlayer {
public:
    TankInput Play(const TMatch&) override { return {}; }
};

// Drive held in long stretches, turns and shots pressed now and then at random.
class MashingGreen : public GreenPlayer {
public:
    explicit MashingGreen(std::uint64_t seed) : rng_(seed) {}
    TankInput Play(const TMatch& match) override;

private:
    std::mt19937_64 rng_;
    int forward_frames_ = 0;
};

// The way over the arena's open cells (those a tank fits on) to a place.
class CellWay {
public:
    // Finds the ways to the open cell nearest (to_x, to_y).
    void Find(const TArena& arena, int to_x, int to_y);
    // The centre of the next cell on the way from the cell holding (x, y); false when that
    // cell is not on a way (or is the end of it).
    bool Next(int x, int y, int& to_x, int& to_y) const;

private:
    std::vector<bool> open_;
    std::vector<int> steps_;  // steps to the end from each cell, -1 where no way leads
};

// Drives at red, round the walls (but not into red's explosion: it waits, facing it); when
// red lies along one of its eight lines with no solid block between, turns to it and fires. Red coming back
// from an explosion is seen a person's reaction time late. Bumping into a wall, it drives
// off at random for a while.
class ChargingGreen : public GreenPlayer {
public:
    explicit ChargingGreen(std::uint64_t seed) : rng_(seed) {}
    TankInput Play(const TMatch& match) override;

protected:
    std::mt19937_64 rng_;
    // Driving off at random: the heading and the frames left.
    int wander_heading_ = 0;
    int wander_frames_ = 0;
    int blocked_frames_ = 0;
    int still_frames_ = 0;  // frames it has stayed on one spot
    int last_x_ = -1, last_y_ = -1;
    bool drove_ = false;
    int red_back_frames_ = 0;  // frames since red was last seen exploding
    CellWay way_;
    int way_x_ = -1000, way_y_ = -1000;  // where red was when the way was found
    // Heading to turn to and drive, keeping the charge and the wall-bumping.
    TankInput Charge(const TMatch& match);
};

// The charging green that also steps aside from red's shot: it sees the shot a reaction
// time late, takes it to fly straight on (it does not read bounces), and when that line
// passes close, turns across it and drives clear.
class SidesteppingGreen : public ChargingGreen {
public:
    SidesteppingGreen(std::uint64_t seed, int reaction_frames)
        : ChargingGreen(seed), reaction_frames_(reaction_frames) {}
    TankInput Play(const TMatch& match) override;

private:
    struct Shot {
        bool live = false;
        int x = 0, y = 0, dx = 0, dy = 0;
    };
    int reaction_frames_;
    std::vector<Shot> seen_;  // red's shot in the last frames, newest last
    int dodge_heading_ = 0;
    int dodge_frames_ = 0;
};

// Drives at red round the walls, never firing, until red is within `park_distance` pixels
// of its centre, and from then on presses nothing: a player who comes close and sits.
class ParkingGreen : public GreenPlayer {
public:
    explicit ParkingGreen(int park_distance) : park_distance_(park_distance) {}
    // Drives to the open cell nearest (spot_x, spot_y) instead, and parks there (or where
    // red first comes within `park_distance`).
    ParkingGreen(int park_distance, int spot_x, int spot_y)
        : park_distance_(park_distance), spot_x_(spot_x), spot_y_(spot_y) {}
    TankInput Play(const TMatch& match) override;
    // The frame (counted from 0 in its own plays) it parked in; -1 while it drives.
    int parked_frame() const { return parked_frame_; }

private:
    int park_distance_;
    int spot_x_ = -1, spot_y_ = -1;  // where it parks, when it goes to a place of its own
    int frame_ = 0;
    int parked_frame_ = -1;
    CellWay way_;
    int way_x_ = -1000, way_y_ = -1000;
};

// The reference players by name: "still", "masher", "charger", "sidestepper", "parker"
// (the parker sits down 60, 90, 120 or 150 pixels from red, by the seed), "squatter" (a
// parker that drives to a place picked at random by the seed, anywhere on the display, and
// sits there).
std::unique_ptr<GreenPlayer> MakeGreen(const std::string& name, std::uint64_t seed);
extern const char* const kGreenNames[6];

}  // namespace computertest
