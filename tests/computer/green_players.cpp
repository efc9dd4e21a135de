#include "green_players.h"

#include <cmath>
#include <cstdlib>

#include "combat/heading.h"

namespace computertest {

const char* const kGreenNames[6] = {"still", "masher", "charger", "sidestepper", "parker", "squatter"};

namespace {

// A person's reaction time: a practised player's fifth of a second.
constexpr int kReaction = 14;

// Keys that turn a tank towards heading `to` one press a frame and, once this frame's turn
// leaves it facing there, drive.
TankInput TurnAndDrive(const TTank& tank, int to, bool drive) {
    const int turns = heading::TurnsBetween(heading::Of(tank.angle), to);
    TankInput keys;
    keys.turn_left = turns < 0;
    keys.turn_right = turns > 0;
    keys.forward = drive && std::abs(turns) <= 1;
    return keys;
}

// Whether the cell under pixel (x, y) holds a solid block.
bool SolidAt(const TArena& arena, int x, int y) {
    if (x < 0 || y < 0 || x >= TArena::kRowWrap) return false;
    const std::size_t i = static_cast<std::size_t>(y / TArena::kCellSize) * TArena::kRowCells +
                          static_cast<std::size_t>(x / TArena::kCellSize);
    return i < arena.blocks.size() && arena.blocks[i].frame == TArena::kSolidFrame;
}

// Whether a bullet-sized box slides from one centre to the other over no solid cell.
bool ClearBetween(const TArena& arena, int x0, int y0, int x1, int y1) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 4 + 1;
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps;
        const int y = y0 + (y1 - y0) * i / steps;
        for (const int ox : {-6, 6}) {
            for (const int oy : {-6, 6}) {
                if (SolidAt(arena, x + ox, y + oy)) return false;
            }
        }
    }
    return true;
}

// The heading along which red lies from green within a few pixels of one of green's eight
// lines, with a clear way between; -1 when it lies along none.
int LinedUp(const TArena& arena, const TTank& from, const TTank& to) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    constexpr int kOffLine = 14;
    int h = -1;
    if (std::abs(dx) <= kOffLine && dy != 0) {
        h = dy < 0 ? 0 : 4;
    } else if (std::abs(dy) <= kOffLine && dx != 0) {
        h = dx > 0 ? 2 : 6;
    } else if (std::abs(std::abs(dx) - std::abs(dy)) <= kOffLine * 3 / 2) {
        h = heading::Towards(dx, dy);
    }
    if (h < 0 || !ClearBetween(arena, from.x, from.y, to.x, to.y)) return -1;
    return h;
}

constexpr int kColumns = TArena::kRowCells;
constexpr int kRows = 24;

// A cell a tank can stand on: it and the eight around it lie on the display and hold no
// solid block (a tank is two cells wide).
bool Open(const TArena& arena, int column, int row) {
    if (column < 1 || row < 1 || column >= kColumns - 1 || row >= kRows - 1) return false;
    for (int v = -1; v <= 1; ++v) {
        for (int u = -1; u <= 1; ++u) {
            if (SolidAt(arena, (column + u) * TArena::kCellSize, (row + v) * TArena::kCellSize)) return false;
        }
    }
    return true;
}

int CentreOf(int index) { return index * TArena::kCellSize + 12; }

}  // namespace

// Steps over open cells to the open cell nearest `to`, breadth first; the way leads from
// each cell to a neighbour one step nearer. A diagonal step needs both cells beside it open.
void CellWay::Find(const TArena& arena, int to_x, int to_y) {
    if (open_.empty()) {
        open_.resize(kColumns * kRows);
        for (int i = 0; i < kColumns * kRows; ++i) open_[i] = Open(arena, i % kColumns, i / kColumns);
    }
    steps_.assign(kColumns * kRows, -1);
    int start = -1, best = 1 << 30;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const int d = std::abs(CentreOf(i % kColumns) - to_x) + std::abs(CentreOf(i / kColumns) - to_y);
        if (open_[i] && d < best) {
            best = d;
            start = i;
        }
    }
    if (start < 0) return;
    std::vector<int> queue{start};
    steps_[start] = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int c = queue[q] % kColumns, r = queue[q] / kColumns;
        for (int v = -1; v <= 1; ++v) {
            for (int u = -1; u <= 1; ++u) {
                const int n = (r + v) * kColumns + c + u;
                if ((u == 0 && v == 0) || c + u < 0 || c + u >= kColumns || r + v < 0 || r + v >= kRows) continue;
                if (!open_[n] || steps_[n] >= 0) continue;
                if (u != 0 && v != 0 && !(open_[r * kColumns + c + u] && open_[(r + v) * kColumns + c])) continue;
                steps_[n] = steps_[queue[q]] + 1;
                queue.push_back(n);
            }
        }
    }
}

bool CellWay::Next(int x, int y, int& to_x, int& to_y) const {
    const int c = x / TArena::kCellSize, r = y / TArena::kCellSize;
    if (steps_.empty() || c < 0 || r < 0 || c >= kColumns || r >= kRows) return false;
    const int here = steps_[r * kColumns + c];
    if (here < 0) return false;
    int best = -1;
    for (int v = -1; v <= 1; ++v) {
        for (int u = -1; u <= 1; ++u) {
            if (c + u < 0 || c + u >= kColumns || r + v < 0 || r + v >= kRows) continue;
            const int n = (r + v) * kColumns + c + u;
            if (steps_[n] >= 0 && steps_[n] < here && (best < 0 || steps_[n] < steps_[best])) best = n;
        }
    }
    if (best < 0) return false;
    to_x = CentreOf(best % kColumns);
    to_y = CentreOf(best / kColumns);
    return true;
}

TankInput MashingGreen::Play(const TMatch& match) {
    std::uniform_int_distribution<int> d(0, 999);
    TankInput keys;
    if (forward_frames_ == 0) forward_frames_ = d(rng_) < 700 ? 1 + d(rng_) / 4 : -(1 + d(rng_) / 16);
    keys.forward = forward_frames_ > 0;
    forward_frames_ += forward_frames_ > 0 ? -1 : 1;
    keys.turn_left = d(rng_) < 40;
    keys.turn_right = d(rng_) < 40;
    keys.fire = d(rng_) < 60;
    (void)match;
    return keys;
}

TankInput ChargingGreen::Charge(const TMatch& match) {
    const TTank& g = *match.green;
    const TTank& r = *match.red;
    // Driving into a wall, the tank stays put or steps back and forth on one spot. Then it
    // drives off somewhere for a while.
    const bool stayed = std::abs(g.x - last_x_) <= 4 && std::abs(g.y - last_y_) <= 4;
    blocked_frames_ = drove_ && stayed ? blocked_frames_ + 1 : 0;
    if (!stayed) {
        last_x_ = g.x;
        last_y_ = g.y;
    }
    // Dithering on one spot, between two cells of its way, for half a second is as good as
    // blocked (but not while it waits for red's explosion to end).
    still_frames_ = stayed && !r.exploding ? still_frames_ + 1 : 0;
    if (blocked_frames_ >= 6 || still_frames_ >= 30) {
        still_frames_ = 0;
        wander_heading_ = static_cast<int>(rng_() % 8);
        wander_frames_ = 20 + static_cast<int>(rng_() % 40);
        blocked_frames_ = 0;
    }
    // Red back from an explosion is taken in after a person's reaction time.
    red_back_frames_ = r.exploding ? 0 : red_back_frames_ + 1;
    TankInput keys;
    const int line = red_back_frames_ <= kReaction ? -1 : LinedUp(*match.arena, g, r);
    if (line >= 0 && !g.bullet) {
        keys = TurnAndDrive(g, line, true);
        keys.fire = keys.forward;
    } else if (wander_frames_ > 0) {
        --wander_frames_;
        keys = TurnAndDrive(g, wander_heading_, true);
    } else if (r.exploding) {
        // Nobody drives into an explosion: it waits where it is, facing it.
        keys = TurnAndDrive(g, heading::Towards(r.x - g.x, r.y - g.y), false);
    } else {
        // Round the walls over the open cells, the way found afresh as red moves on.
        if (std::abs(r.x - way_x_) > TArena::kCellSize || std::abs(r.y - way_y_) > TArena::kCellSize) {
            way_.Find(*match.arena, r.x, r.y);
            way_x_ = r.x;
            way_y_ = r.y;
        }
        int to_x = r.x, to_y = r.y;
        way_.Next(g.x, g.y, to_x, to_y);
        keys = TurnAndDrive(g, heading::Towards(to_x - g.x, to_y - g.y), true);
    }
    drove_ = keys.forward;
    return keys;
}

TankInput ChargingGreen::Play(const TMatch& match) {
    if (match.green->exploding) return {};
    return Charge(match);
}

TankInput SidesteppingGreen::Play(const TMatch& match) {
    const TTank& g = *match.green;
    Shot now;
    if (const TBullet* b = match.red->bullet.get(); b && !b->expired) now = {true, b->x, b->y, b->dx, b->dy};
    seen_.push_back(now);
    if (static_cast<int>(seen_.size()) > reaction_frames_ + 1) seen_.erase(seen_.begin());
    if (g.exploding) return {};

    if (dodge_frames_ > 0) {
        --dodge_frames_;
        const TankInput keys = TurnAndDrive(g, dodge_heading_, true);
        drove_ = keys.forward;
        return keys;
    }
    // Red's shot as it was a reaction time ago, flying straight on: does its line pass
    // close to green within the next second?
    const Shot& shot = seen_.front();
    if (shot.live && static_cast<int>(seen_.size()) > reaction_frames_) {
        const int late = reaction_frames_;
        const double sx = shot.x + shot.dx * late, sy = shot.y + shot.dy * late;
        double closest = 1e9;
        int when = 0;
        for (int t = 0; t <= 60; ++t) {
            const double d = std::hypot(sx + shot.dx * t - g.x, sy + shot.dy * t - g.y);
            if (d < closest) {
                closest = d;
                when = t;
            }
        }
        if (closest < 40.0 && when > 0) {
            // Across the shot's line, to the side green already stands on.
            const int along = heading::Towards(shot.dx, shot.dy);
            const double side = shot.dx * (g.y - sy) - shot.dy * (g.x - sx);
            dodge_heading_ = heading::Wrap(along + (side >= 0 ? 2 : -2));
            dodge_frames_ = 24;
            const TankInput keys = TurnAndDrive(g, dodge_heading_, true);
            drove_ = keys.forward;
            return keys;
        }
    }
    return Charge(match);
}

TankInput ParkingGreen::Play(const TMatch& match) {
    const int frame = frame_++;
    const TTank& g = *match.green;
    const TTank& r = *match.red;
    if (parked_frame_ >= 0 || g.exploding) return {};
    if (std::hypot(r.x - g.x, r.y - g.y) <= park_distance_) {
        parked_frame_ = frame;
        return {};
    }
    const bool own_place = spot_x_ >= 0;
    const int goal_x = own_place ? spot_x_ : r.x, goal_y = own_place ? spot_y_ : r.y;
    if (std::abs(goal_x - way_x_) > TArena::kCellSize || std::abs(goal_y - way_y_) > TArena::kCellSize) {
        way_.Find(*match.arena, goal_x, goal_y);
        way_x_ = goal_x;
        way_y_ = goal_y;
    }
    int to_x = goal_x, to_y = goal_y;
    // At the end of the way to its own place (or where no way leads): it parks.
    if (!way_.Next(g.x, g.y, to_x, to_y) && own_place) {
        parked_frame_ = frame;
        return {};
    }
    return TurnAndDrive(g, heading::Towards(to_x - g.x, to_y - g.y), true);
}

std::unique_ptr<GreenPlayer> MakeGreen(const std::string& name, std::uint64_t seed) {
    if (name == "masher") return std::make_unique<MashingGreen>(seed);
    if (name == "charger") return std::make_unique<ChargingGreen>(seed);
    if (name == "sidestepper") return std::make_unique<SidesteppingGreen>(seed, kReaction);
    if (name == "parker") return std::make_unique<ParkingGreen>(60 + 30 * static_cast<int>(seed % 4));
    if (name == "squatter") {
        std::mt19937_64 rng(seed);
        const int x = 40 + static_cast<int>(rng() % 720), y = 40 + static_cast<int>(rng() % 520);
        return std::make_unique<ParkingGreen>(60, x, y);
    }
    return std::make_unique<StandingGreen>();
}

}  // namespace computertest
