#include "computer/aim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "combat/heading.h"

namespace computer {

namespace {

// A tank's picture reaches about 25 pixels from its centre, a bullet's 8: a shot passing
// further off a tank's centre than this cannot meet it, whatever the headings.
constexpr double kInLineReach = 36.0;

// Lines are played in a frame only while the frame's thinking has not used this much: the
// eight lines from a place take a few frames.
constexpr int kLineShare = 300;
// A node this close to a place on a line, along both axes, fires back along it: a shot
// passing this far off a tank's centre still meets it.
constexpr int kLineReach = 12;
// The lines from a tank's place serve while it stays this close to it.
constexpr int kAimMoves = 12;
// How long a shot is played forward: shots that take longer are seen coming.
constexpr int kShotHorizon = 200;
// The aim error is rolled afresh this often.
constexpr int kAimErrorFrames = 30;

// Whether a bullet's velocity turned round on an axis since it was (dx, dy).
int BouncesBetween(int dx, int dy, const TBullet& now) {
    return (now.dx != dx ? 1 : 0) + (now.dy != dy ? 1 : 0);
}

}  // namespace

int ForecastShot(TArena& arena, const TTank& me, int turn, const Judgement& target, int bounces,
                 int horizon, int frame, const platform::ImageRef& shot_image, Budget& budget) {
    TTank shooter = CopyOf(me);
    // Only the shot matters here: the target's own shot is left out.
    TTank mark = CopyOf(target.tank, false);
    const TBullet* before = shooter.bullet.get();
    // A tank that stands has settled after two updates (a probe puts it back at most
    // once); from then on its update changes nothing but by its hit test, so that alone
    // is made. An arena without solid blocks makes no hit test at all.
    const bool hits_tested = arena.FirstSolidBlock() != nullptr;
    int updates = 0;
    const auto step_target = [&](int k) {
        if (k < target.frozen_frames) return false;
        mark.exploding = 0;
        if (++updates > 2) return hits_tested && shooter.bullet && mark.MeetsShot(*shooter.bullet);
        mark.Rehearse(arena, shooter, KeysOf(0, false), ClockAt(frame + k), shot_image);
        budget.Spend(1);
        return mark.exploding != 0;
    };
    // Frame 0: the target updates first; the shooter's shot is not out yet.
    step_target(0);
    shooter.Rehearse(arena, mark, KeysOf(turn, true, true), ClockAt(frame), shot_image);
    budget.Spend(1);
    if (!shooter.bullet || shooter.bullet.get() == before) return -1;
    int dx = shooter.bullet->dx;
    int dy = shooter.bullet->dy;
    int bounced = 0;
    for (int k = 1; k <= horizon; ++k) {
        if (step_target(k)) return k;
        // The shooter's update moves its shot first; where the shooter goes meanwhile
        // changes nothing for the shot.
        shooter.MoveShot(arena, ClockAt(frame + k));
        budget.Spend(1);
        if (!shooter.bullet) return -1;
        bounced += BouncesBetween(dx, dy, *shooter.bullet);
        if (bounced > bounces) return -1;
        dx = shooter.bullet->dx;
        dy = shooter.bullet->dy;
    }
    return -1;
}

bool InLine(const TTank& me, int to, int x, int y) {
    const heading::Unit u = heading::kUnits[heading::Wrap(to)];
    const double length = std::sqrt(static_cast<double>(u.x * u.x + u.y * u.y));
    const double vx = x - me.x;
    const double vy = y - me.y;
    const double ahead = (vx * u.x + vy * u.y) / length;
    const double aside = std::abs(vx * u.y - vy * u.x) / length;
    // A tank this close is in line whichever way the shot goes: the pictures overlap.
    if (std::abs(vx) < kInLineReach && std::abs(vy) < kInLineReach) return true;
    return ahead > 0.0 && aside <= kInLineReach;
}

LineFinder::LineFinder(const Ground& ground, int bounces, int frames)
    : ground_(ground),
      bounces_(bounces),
      frames_(frames),
      any_(Ground::kCells),
      direct_(Ground::kCells) {}

void LineFinder::Aim(int x, int y) {
    if (std::abs(x - x_) <= kAimMoves && std::abs(y - y_) <= kAimMoves) return;
    x_ = x;
    y_ = y;
    next_heading_ = 0;
    std::fill(any_.begin(), any_.end(), Line{});
    std::fill(direct_.begin(), direct_.end(), Line{});
}

void LineFinder::Note(int cell, int frames, int to, int bounces) {
    if (!ground_.IsNode(cell)) return;
    Line& any = any_[static_cast<std::size_t>(cell)];
    if (any.frames < 0 || frames < any.frames) any = {frames, to};
    Line& direct = direct_[static_cast<std::size_t>(cell)];
    if (bounces == 0 && (direct.frames < 0 || frames < direct.frames)) direct = {frames, to};
}

void LineFinder::Work(TArena& arena, const platform::ImageRef& shot_image, Budget& budget) {
    while (!Done() && budget.Within(kLineShare)) {
        const heading::Unit unit = heading::kUnits[next_heading_++];
        // A bullet as a tank at (x_, y_) would fire it, flying out at a bullet's speed.
        TBullet shot;
        shot.x = x_;
        shot.y = y_;
        shot.dx = 4 * unit.x;
        shot.dy = 4 * unit.y;
        shot.image = shot_image;
        int bounced = 0;
        for (int k = 1; k < frames_; ++k) {
            const int dx = shot.dx, dy = shot.dy;
            shot.Update(arena, 0);
            budget.Spend(1);
            bounced += BouncesBetween(dx, dy, shot);
            if (bounced > bounces_) break;
            // Back along the way: the heading against the bullet's flight.
            const int back = heading::Towards(-shot.dx, -shot.dy);
            const int column = shot.x / TArena::kCellSize, row = shot.y / TArena::kCellSize;
            for (int v = -1; v <= 1; ++v) {
                for (int u = -1; u <= 1; ++u) {
                    const int cell = Ground::CellAt((column + u) * TArena::kCellSize, (row + v) * TArena::kCellSize);
                    if (cell < 0) continue;
                    if (Chebyshev(Ground::SpotOf(cell), Spot{shot.x, shot.y}) <= kLineReach) {
                        Note(cell, k, back, bounced);
                    }
                }
            }
        }
    }
}

void Trigger::Misjudge(Judgement& judged, int frame, const Skill& skill, Dice& dice) {
    if (frame - error_frame_ >= kAimErrorFrames) {
        error_frame_ = frame;
        error_x_ = dice.Roll(2 * skill.aim_error + 1) - skill.aim_error;
        error_y_ = dice.Roll(2 * skill.aim_error + 1) - skill.aim_error;
    }
    judged.tank.x += error_x_;
    judged.tank.prev_x += error_x_;
    judged.tank.y += error_y_;
    judged.tank.prev_y += error_y_;
}

TankInput Trigger::Pull(TArena& arena, const TTank& me, const Judgement& aimed, TankInput keys, int frame,
                        int earliest_hit, bool hold, const Skill& skill, const Ground& ground, const LineFinder& lines,
                        const platform::ImageRef& shot_image, Dice& dice, Budget& budget) {
    const int facing = heading::Of(me.angle);
    if (hold) {
        fire_frame_ = -1;
        return keys;
    }
    if (fire_frame_ >= 0) {
        if (frame < fire_frame_) {
            keys.turn_left = keys.turn_right = false;
            return keys;
        }
        fire_frame_ = -1;
        TankInput shot = KeysTowards(me.angle, fire_heading_, true);
        shot.forward = true;
        shot.fire = true;
        return shot;
    }
    if (!Loaded(me)) return keys;
    if (!skill.presses && aimed.tank.exploding != 0) return keys;
    // A line found from the node whose spot the tank stands on.
    const int cell = Ground::CellAt(me.x, me.y);
    const bool on_node = ground.IsNode(cell) && Ground::SpotOf(cell) == Spot{me.x, me.y};
    const auto on_a_line = [&](int to) {
        return on_node && lines.From(cell).frames >= 0 && lines.From(cell).heading == to;
    };
    const int planned_turn = (keys.turn_right ? 1 : 0) - (keys.turn_left ? 1 : 0);
    int forecasts = 0;
    for (const int turn : {planned_turn, 0, -1, 1}) {
        if (turn != planned_turn && turn == 0 && planned_turn == 0) continue;
        const int to = heading::Wrap(facing + turn);
        if (!InLine(me, to, aimed.tank.x, aimed.tank.y) && !on_a_line(to)) continue;
        // Two forecasts a frame at most: the others wait for the next frame.
        if (forecasts == 2 || !budget.Left()) break;
        ++forecasts;
        const int hit = ForecastShot(arena, me, turn, aimed, skill.shot_bounces, kShotHorizon, frame, shot_image,
                                     budget);
        if (hit < 0 || frame + hit < earliest_hit) continue;
        const int delay = dice.Roll(skill.fire_delay + 1);
        if (delay > 0) {
            fire_frame_ = frame + delay;
            fire_heading_ = to;
            keys.turn_left = keys.turn_right = false;
            return keys;
        }
        return KeysOf(turn, true, true);
    }
    return keys;
}

}  // namespace computer
