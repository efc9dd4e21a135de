#include "computer/aim.h"

#include <cmath>
#include <cstdlib>

#include "combat/heading.h"

namespace computer {

namespace {

// A tank's picture reaches about 25 pixels from its centre, a bullet's 8: a shot passing
// further off a tank's centre than this cannot meet it, whatever the headings.
constexpr double kLineReach = 36.0;

// Paths are played in a frame only while the frame's thinking has not used this much: the
// atlas fills over the first seconds of a match, in small parts.
constexpr int kAtlasShare = 300;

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
    if (std::abs(vx) < kLineReach && std::abs(vy) < kLineReach) return true;
    return ahead > 0.0 && aside <= kLineReach;
}

const std::vector<ShotPoint>* ShotAtlas::Path(TArena& arena, const TTank& me, int cell, int to,
                                              const platform::ImageRef& shot_image, Budget& budget) {
    const int key = cell * heading::kCount + to;
    if (const auto found = paths_.find(key); found != paths_.end()) return &found->second;
    if (!budget.Within(kAtlasShare)) return nullptr;

    TTank shooter = CopyOf(me, false);
    const Spot spot = Ground::SpotOf(cell);
    shooter.x = shooter.prev_x = spot.x;
    shooter.y = shooter.prev_y = spot.y;
    shooter.dx = shooter.dy = 0;
    shooter.angle = heading::AngleOf(to);
    shooter.exploding = 0;
    TTank nobody = CopyOf(me, false);
    shooter.Rehearse(arena, nobody, KeysOf(0, true, true), ClockAt(0), shot_image);
    budget.Spend(1);
    std::vector<ShotPoint>& path = paths_[key];
    if (!shooter.bullet) return &path;
    TBullet& shot = *shooter.bullet;
    int bounced = 0;
    path.push_back({static_cast<std::int16_t>(shot.x), static_cast<std::int16_t>(shot.y), 0});
    for (int k = 1; k < frames_; ++k) {
        const int dx = shot.dx, dy = shot.dy;
        // The owner's update moves its shot first; the shot is dropped once expired.
        shot.Update(arena, ClockAt(k));
        budget.Spend(1);
        if (shot.expired) break;
        bounced += BouncesBetween(dx, dy, shot);
        if (bounced > bounces_) break;
        path.push_back({static_cast<std::int16_t>(shot.x), static_cast<std::int16_t>(shot.y),
                        static_cast<std::uint8_t>(bounced)});
    }
    return &path;
}

int ShotAtlas::Reaches(const std::vector<ShotPoint>& path, int x, int y, int reach, int bounces) {
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (path[k].bounces > bounces) return -1;
        if (std::abs(path[k].x - x) <= reach && std::abs(path[k].y - y) <= reach) {
            // The other tank's hit test meets the place of frame k in frame k + 1.
            return static_cast<int>(k) + 1;
        }
    }
    return -1;
}

}  // namespace computer
