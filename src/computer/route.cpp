#include "computer/route.h"

#include <algorithm>
#include <array>
#include <utility>

#include "combat/heading.h"
#include "computer/lookahead.h"

namespace computer {

namespace {

// Driving away is judged by where this many steps take the tank.
constexpr int kGetAwaySteps = 16;
// A heading is open when the tank drives this many steps along it.
constexpr int kOpenSteps = 4;

}  // namespace

int Route::EntryNode(const TTank& me) {
    const Spot here{me.x, me.y};
    std::vector<std::pair<int, int>> near;  // distance, cell
    const int column = me.x / TArena::kCellSize;
    const int row = me.y / TArena::kCellSize;
    for (int v = -2; v <= 2; ++v) {
        for (int u = -2; u <= 2; ++u) {
            const int cell = Ground::CellAt(TArena::kCellSize * (column + u), TArena::kCellSize * (row + v));
            if (ground_.IsNode(cell)) near.emplace_back(Chebyshev(here, Ground::SpotOf(cell)), cell);
        }
    }
    std::sort(near.begin(), near.end());
    via_set_ = false;
    for (const auto& [distance, cell] : near) {
        const Spot to = Ground::SpotOf(cell);
        if (ground_.Drives(here, to)) return cell;
        for (const Spot corner : {Spot{to.x, here.y}, Spot{here.x, to.y}}) {
            if (ground_.Drives(here, corner) && ground_.Drives(corner, to)) {
                via_ = corner;
                via_set_ = true;
                return cell;
            }
        }
    }
    return -1;
}

int Route::Node(const TTank& me) {
    if (waypoint_ < 0) waypoint_ = EntryNode(me);
    return waypoint_;
}

void Route::KeepOff(Spot at, int distance) {
    keep_off_at_ = at;
    keep_off_ = distance;
}

void Route::Leave() {
    waypoint_ = -1;
    via_set_ = false;
}

int Route::Pick(const TTank& me, const Wish& wish, const std::function<int(int)>& roll) {
    const int from = Node(me);
    if (from < 0) return -1;
    ground_.Distances(from, from_me_, keep_off_at_, keep_off_);
    struct Scored {
        int score;
        int cell;
    };
    std::vector<Scored> scored;
    for (int cell = 0; cell < Ground::kCells; ++cell) {
        const int steps = from_me_[cell];
        if (steps > wish.max_steps || steps < wish.min_steps) continue;
        const int d = Distance(Ground::SpotOf(cell), wish.enemy);
        // Each step over the nodes takes about twelve frames; a pixel off the band costs
        // about as much as a step per dozen pixels.
        int score = 2 * steps;
        if (d < wish.near) score += (wish.near - d) / 6;
        if (d > wish.far) score += (d - wish.far) / 12;
        if (wish.whim > 0) score += roll(wish.whim);
        if (wish.worth) score += wish.worth(cell);
        scored.push_back({score, cell});
    }
    if (scored.empty()) return -1;
    return std::min_element(scored.begin(), scored.end(),
                            [](const Scored& a, const Scored& b) { return a.score < b.score; })
        ->cell;
}

TankInput Route::Toward(const TTank& me, int goal) {
    lost_ = false;
    const Spot here{me.x, me.y};
    if (goal < 0) return TankInput{};
    if (waypoint_ >= 0 && here == Ground::SpotOf(waypoint_)) {
        if (waypoint_ == goal) return TankInput{};
        // The other tank moving by a node's width, or the ways keeping further off it or
        // closer, changes which ways keep off it.
        if (to_goal_cell_ != goal || Chebyshev(to_goal_keep_off_at_, keep_off_at_) > TArena::kCellSize ||
            to_goal_keep_off_ != keep_off_) {
            ground_.Distances(goal, to_goal_, keep_off_at_, keep_off_);
            to_goal_cell_ = goal;
            to_goal_keep_off_at_ = keep_off_at_;
            to_goal_keep_off_ = keep_off_;
        }
        std::array<int, 8> next{};
        const int n = ground_.Neighbours(waypoint_, next);
        int best = -1;
        for (int i = 0; i < n; ++i) {
            if (to_goal_[next[i]] >= to_goal_[waypoint_]) continue;
            const Spot spot = Ground::SpotOf(next[i]);
            // Of equal ways, the one straight on: no time lost turning.
            const bool straight_on = heading::Towards(spot.x - here.x, spot.y - here.y) == heading::Of(me.angle);
            if (best < 0 || to_goal_[next[i]] < to_goal_[best] ||
                (to_goal_[next[i]] == to_goal_[best] && straight_on)) {
                best = next[i];
            }
        }
        // No way on from here: the goal lies where the nodes do not lead.
        if (best < 0) return TankInput{};
        waypoint_ = best;
    }
    if (waypoint_ < 0) waypoint_ = EntryNode(me);
    if (waypoint_ < 0) {
        lost_ = true;
        return TankInput{};
    }
    if (via_set_ && here == via_) via_set_ = false;
    const Spot to = via_set_ ? via_ : Ground::SpotOf(waypoint_);
    if (to == here) return TankInput{};
    return KeysTowards(me.angle, heading::Towards(to.x - here.x, to.y - here.y), true);
}

TankInput Route::GetAway(const TTank& me, Spot from) {
    int best = heading::Of(me.angle), best_score = -1 << 30;
    for (int h = 0; h < heading::kCount; ++h) {
        const float angle = heading::AngleOf(h);
        const DriveStep step = me.StepFor(angle);
        // Where a stretch of driving that way gets it: as far as the tank fits.
        int reach = 0;
        while (reach < kGetAwaySteps &&
               ground_.Fits(me.image, me.x + (reach + 1) * step.dx, me.y + (reach + 1) * step.dy, angle)) {
            ++reach;
        }
        if (reach < 2) continue;
        const Spot to{me.x + reach * step.dx, me.y + reach * step.dy};
        const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
        // Out of the other tank's lines: a shot along one meets a tank within about 33
        // pixels of it.
        const bool in_line = dx < 34 || dy < 34 || std::abs(dx - dy) < 48;
        int score = Distance(to, from) - (in_line ? 60 : 0) - 4 * std::abs(heading::TurnsBetween(heading::Of(me.angle), h));
        // No dithering between two.
        if (h == away_heading_) score += 12;
        if (score > best_score) {
            best_score = score;
            best = h;
        }
    }
    away_heading_ = best;
    Leave();
    return KeysTowards(me.angle, best, true);
}

int Route::OpenHeading(const TTank& me, int first) const {
    for (int i = 0; i < heading::kCount; ++i) {
        const int h = heading::Wrap(first + i);
        const float angle = heading::AngleOf(h);
        const DriveStep step = me.StepFor(angle);
        bool open = true;
        for (int k = 0; k <= kOpenSteps && open; ++k) {
            open = ground_.Fits(me.image, me.x + k * step.dx, me.y + k * step.dy, angle);
        }
        if (open) return h;
    }
    return first;
}

}  // namespace computer
