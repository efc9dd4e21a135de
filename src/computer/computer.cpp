// The computer player: what it looks at, where it drives, when it fires and when it steps
// aside. Everything it does ends in key presses; everything it knows it could see.
#include "computer/computer.h"

#include <algorithm>
#include <utility>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "computer/ground.h"
#include "computer/shots.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace computer {

namespace {

struct Traits {
    int reaction_frames;  // how long it takes to act on what the other tank does
    int shot_percent;     // how often it takes a shot it has found
};

Traits TraitsOf(Level level) {
    switch (level) {
        case Level::easy:
            return {60, 2};
        case Level::normal:
            return {20, 25};
        case Level::hard:
            break;
    }
    return {3, 100};
}

constexpr int kFrameRate = 60;
// A shot is played forward for a little less than its life, so that the frame rounding of
// the millisecond clock never counts a hit after the bullet is gone.
constexpr int kShotFrames = TBullet::kLifeMs * kFrameRate / 1000 - 2;
// The search tries shots that reach the other tank within 3 s: later ones seldom still hit.
constexpr int kSearchFrames = 180;
// The bullet moves the search may play in one frame: the cost of thinking (each move is
// one TBullet::Update plus an overlap test).
constexpr int kThinkMoves = 1000;
// How far ahead the other tank's bullet is watched.
constexpr int kWatchFrames = 45;
// After passing up a shot it found, the player takes no other for this long.
constexpr int kDeclineFrames = 20;
// Driving without getting anywhere for this many frames means stuck, and standing still
// for this long without lining up a shot means lost: it then drives off in an open
// direction for a while.
constexpr int kStuckFrames = 4;
constexpr int kIdleFrames = 120;
constexpr int kLooseFrames = 12;
// Shots along a ray passing this close to the other tank's centre are tried first; shots
// that need a bounce are tried only from nodes this many steps away.
constexpr double kAlignedReach = 30.0;
constexpr int kBounceSearchSteps = 10;
// The other tank moving this far sends the search back to the start.
constexpr int kResearchDistance = 8;

int FramesFor(int ms) { return ms <= 0 ? 0 : (ms * kFrameRate + 999) / 1000; }

// Turn steps from one heading to another, the shorter way: positive clockwise.
int TurnsBetween(int from, int to) {
    const int d = ((to - from) % 8 + 8) % 8;
    return d > 4 ? d - 8 : d;
}

int Chebyshev(Spot a, Spot b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// One frame's keys.
struct Keys {
    int turn = 0;  // -1 anticlockwise, +1 clockwise
    bool forward = false;
    bool fire = false;
};

// Turns towards `heading`, driving once at most one turn step is left (the turn comes before
// the drive step in the same update).
Keys KeysTowards(float angle, int heading, bool drive) {
    const int turns = TurnsBetween(HeadingOf(angle), heading);
    Keys keys;
    keys.turn = (turns > 0) - (turns < 0);
    keys.forward = drive && std::abs(turns) <= 1;
    return keys;
}

// What the player saw of the other tank in one frame.
struct Sight {
    int x, y, dx, dy;
    float angle;
    int exploding, hit_time;
};

// Its own tank as the player foresees it.
struct Motion {
    int x, y, dx, dy;
    float angle;
};

// A way to spend the next frames: keys for the first one, then either the same heading and
// forward key (keep on) or turning to `heading` and driving there or standing.
struct Course {
    Keys first;
    bool keep_on = false;
    int heading = 0;
    bool drive = false;
};

}  // namespace

std::optional<Level> ParseLevel(std::string_view text) {
    if (text == "easy") return Level::easy;
    if (text == "normal") return Level::normal;
    if (text == "hard") return Level::hard;
    return std::nullopt;
}

struct Player::Mind {
    Mind(Level level, const TArena& arena, const TTank& me)
        : traits(TraitsOf(level)), ground(arena, me.image, me.speed) {
        // The shots it plays forward need this tank's bullet picture; made once, not per shot.
        shot_image = platform::load_image(me.bullet_image_path, -1);
        platform::center_image_handle(shot_image);
    }

    const Traits traits;
    const Ground ground;
    platform::ImageRef shot_image;
    std::uint32_t dice = 0x2545f491u;
    int frame = 0;
    int moves = 0;  // bullet moves played forward in this frame
    std::deque<Sight> seen;  // the other tank over the last frames, newest last

    // The other tank's bullet and the frame it was first seen in.
    const TBullet* enemy_shot = nullptr;
    int enemy_shot_birth = 0;
    int enemy_shot_seen = 0;

    // The hunt: shots from nodes, tried against the other tank where it was last seen.
    struct Candidate {
        int cell;
        int heading;
    };
    std::vector<Candidate> candidates;
    std::size_t next_candidate = 0;
    Spot searched_for{-1000, -1000};
    std::vector<int> from_me;    // steps from this tank's node when the search began
    std::vector<int> to_goal;    // steps to the goal, for the way there
    int to_goal_cell = -1;
    int target_cell = -1;        // a node a found shot is fired from, or -1
    int target_heading = 0;
    int approach_cell = -1;      // the node nearest the other tank, while no shot is found
    int roam_cell = -1;          // a node nearby to drive to once there
    int waypoint = -1;           // the node being driven to, or -1 while off the nodes
    Spot via{};                  // a corner on the way to the waypoint, off the nodes
    bool via_set = false;
    bool lining_up = false;      // standing at the place of a found shot
    bool lost = false;           // no way onto the nodes from here

    int decline_until = 0;
    Spot last{}, before_last{};
    bool drove = false;
    int stuck = 0;
    int idle = 0;
    int loose_until = 0;
    int loose_heading = 0;

    int Roll() {
        dice ^= dice << 13;
        dice ^= dice >> 17;
        dice ^= dice << 5;
        return static_cast<int>(dice % 100);
    }

    void Look(const TTank& enemy) {
        seen.push_back(Sight{enemy.x, enemy.y, enemy.dx, enemy.dy, enemy.angle, enemy.exploding,
                             enemy.hit_time});
        while (static_cast<int>(seen.size()) > traits.reaction_frames + 1) seen.pop_front();
        const TBullet* shot = enemy.bullet.get();
        if (shot != enemy_shot || (shot && shot->birth_time != enemy_shot_birth)) {
            enemy_shot = shot;
            enemy_shot_birth = shot ? shot->birth_time : 0;
            enemy_shot_seen = frame;
        }
    }

    // The other tank as the player has taken it in: as it was a reaction time ago.
    const Sight& Seen() const { return seen.front(); }

    // Frames from now before a tank that was hit at `hit_time` can be hit again.
    static int ExplosionFrames(const Sight& sight) {
        if (sight.exploding == 0) return 0;
        const int left = TTank::kExplosionMs - platform::elapsed_ms(platform::millisecond_clock(), sight.hit_time);
        return FramesFor(left) + 1;
    }

    // The shot this tank fires when it drives from `from` at `heading`: it starts at the
    // tank's centre after the drive step, at twice the step.
    TBullet Shot(const TTank& me, Spot from, int heading) const {
        const DriveStep step = me.StepFor(AngleOf(heading));
        TBullet shot;
        shot.x = from.x + step.dx;
        shot.y = from.y + step.dy;
        shot.dx = 2 * step.dx;
        shot.dy = 2 * step.dy;
        shot.image = shot_image;
        shot.birth_time = platform::millisecond_clock();
        return shot;
    }

    // The node nearest a tank that it can drive to without touching a block: straight (a
    // diagonal first), or along one axis and then the other. Notes the corner of such a
    // way in `via`. -1 when there is none.
    int EntryNode(const TTank& me) {
        const Spot here{me.x, me.y};
        std::vector<std::pair<int, int>> near;  // distance, cell
        const int column = me.x / TArena::kCellSize;
        const int row = me.y / TArena::kCellSize;
        for (int v = -2; v <= 2; ++v) {
            for (int u = -2; u <= 2; ++u) {
                const int cell = Ground::CellAt(TArena::kCellSize * (column + u), TArena::kCellSize * (row + v));
                if (ground.IsNode(cell)) near.emplace_back(Chebyshev(here, Ground::SpotOf(cell)), cell);
            }
        }
        std::sort(near.begin(), near.end());
        via_set = false;
        for (const auto& [distance, cell] : near) {
            const Spot to = Ground::SpotOf(cell);
            if (ground.Drives(here, to)) return cell;
            for (const Spot corner : {Spot{to.x, here.y}, Spot{here.x, to.y}}) {
                if (ground.Drives(here, corner) && ground.Drives(corner, to)) {
                    via = corner;
                    via_set = true;
                    return cell;
                }
            }
        }
        return -1;
    }

    int NodeOf(const TTank& me) {
        if (waypoint >= 0) return waypoint;
        return EntryNode(me);
    }

    // Starts the search for a shot afresh against the other tank at `enemy_at`, keeping
    // the shot already found while it still hits.
    void Research(TArena& arena, const TTank& me, Spot enemy_at, const Mark& mark) {
        searched_for = enemy_at;
        if (target_cell >= 0 &&
            MovesToHit(arena, Shot(me, Ground::SpotOf(target_cell), target_heading), mark, 0,
                       kSearchFrames, moves) < 0) {
            target_cell = -1;
        }
        candidates.clear();
        next_candidate = 0;
        ground.Distances(NodeOf(me), from_me);

        approach_cell = -1;
        struct Ranked {
            int rank;
            Candidate candidate;
        };
        std::vector<Ranked> ranked;
        for (int cell = 0; cell < Ground::kCells; ++cell) {
            if (from_me[cell] == Ground::kFar) continue;
            const Spot spot = Ground::SpotOf(cell);
            if (approach_cell < 0 || Chebyshev(spot, enemy_at) < Chebyshev(Ground::SpotOf(approach_cell), enemy_at)) {
                approach_cell = cell;
            }
            if (target_cell >= 0) continue;
            for (int heading = 0; heading < 8; ++heading) {
                const DriveStep step = me.StepFor(AngleOf(heading));
                const double ux = step.dx, uy = step.dy;
                const double vx = enemy_at.x - spot.x, vy = enemy_at.y - spot.y;
                const double length = std::sqrt(ux * ux + uy * uy);
                const double ahead = (vx * ux + vy * uy) / length;
                const double aside = std::abs(vx * uy - vy * ux) / length;
                const bool aligned = ahead > 0.0 && aside <= kAlignedReach;
                if (!aligned && from_me[cell] > kBounceSearchSteps) continue;
                ranked.push_back({(aligned ? 0 : Ground::kCells) + from_me[cell], {cell, heading}});
            }
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
        for (const Ranked& r : ranked) candidates.push_back(r.candidate);
    }

    // Tries the next shots of the search, as many as one frame's thinking allows.
    void Search(TArena& arena, const TTank& me, const Mark& mark) {
        while (target_cell < 0 && next_candidate < candidates.size() && moves < kThinkMoves) {
            const Candidate c = candidates[next_candidate++];
            if (MovesToHit(arena, Shot(me, Ground::SpotOf(c.cell), c.heading), mark, 0,
                           kSearchFrames, moves) >= 0) {
                target_cell = c.cell;
                target_heading = c.heading;
                roam_cell = -1;
            }
        }
    }

    // A node a few steps from `from`, picked at random.
    int RoamFrom(int from) {
        std::vector<int> steps;
        ground.Distances(from, steps);
        std::vector<int> near;
        for (int cell = 0; cell < Ground::kCells; ++cell) {
            if (steps[cell] >= 3 && steps[cell] <= 8) near.push_back(cell);
        }
        if (near.empty()) return -1;
        return near[static_cast<std::size_t>(Roll()) * near.size() / 100];
    }

    // Drives along the nodes towards `goal`.
    Keys Travel(const TTank& me, int goal) {
        const Spot here{me.x, me.y};
        if (waypoint >= 0 && here == Ground::SpotOf(waypoint)) {
            if (to_goal_cell != goal) {
                ground.Distances(goal, to_goal);
                to_goal_cell = goal;
            }
            std::array<int, 8> next{};
            const int n = ground.Neighbours(waypoint, next);
            int best = -1;
            for (int i = 0; i < n; ++i) {
                if (to_goal[next[i]] >= to_goal[waypoint]) continue;
                const Spot spot = Ground::SpotOf(next[i]);
                const bool straight_on = HeadingTowards(spot.x - here.x, spot.y - here.y) == HeadingOf(me.angle);
                if (best < 0 || to_goal[next[i]] < to_goal[best] ||
                    (to_goal[next[i]] == to_goal[best] && straight_on)) {
                    best = next[i];
                }
            }
            waypoint = best;
        }
        if (waypoint < 0) waypoint = EntryNode(me);
        if (waypoint < 0) {
            lost = true;
            return Keys{};
        }
        if (via_set && here == via) via_set = false;
        const Spot to = via_set ? via : Ground::SpotOf(waypoint);
        if (to == here) return Keys{};
        return KeysTowards(me.angle, HeadingTowards(to.x - here.x, to.y - here.y), true);
    }

    // Where to go and which way to face: to the place of a found shot, else towards the
    // other tank. `at_spot` tells that it stands ready to fire the found shot.
    Keys Hunt(TArena& arena, const TTank& me, const Sight& sight, const Mark& mark, bool& at_spot) {
        const Spot here{me.x, me.y};
        const Spot enemy_at{sight.x, sight.y};
        if (Chebyshev(enemy_at, searched_for) > kResearchDistance) {
            if (NodeOf(me) < 0) {
                lost = true;
                return Keys{};
            }
            // Starting afresh costs about as much as a frame's search: the search goes on
            // in the next frame.
            Research(arena, me, enemy_at, mark);
        } else {
            Search(arena, me, mark);
        }

        int goal = target_cell;
        if (goal < 0) {
            if (roam_cell >= 0 && here == Ground::SpotOf(roam_cell)) roam_cell = -1;
            if (roam_cell < 0 && approach_cell >= 0 && here == Ground::SpotOf(approach_cell)) {
                roam_cell = RoamFrom(approach_cell);
            }
            goal = roam_cell >= 0 ? roam_cell : approach_cell;
        }
        if (goal < 0) return Keys{};
        if (here == Ground::SpotOf(goal)) {
            waypoint = goal;
            via_set = false;
            if (goal != target_cell) return Keys{};
            lining_up = true;
            at_spot = HeadingOf(me.angle) == target_heading;
            return KeysTowards(me.angle, target_heading, false);
        }
        return Travel(me, goal);
    }

    // Fires when the drive step these keys make starts a shot that hits, as often as the
    // level takes a found shot. Standing ready at a found shot's place, it drives (and
    // fires) only then; a shot it passes up there, or one that no longer hits, sends it on
    // to the next place the search finds.
    Keys Fire(TArena& arena, const TTank& me, const Sight& sight, const Mark& mark, Keys keys, bool at_spot) {
        const bool loaded = !me.bullet || me.bullet->expired;
        if (!loaded || frame < decline_until || !(keys.forward || at_spot)) return keys;
        const int heading = (HeadingOf(me.angle) + keys.turn + 8) % 8;
        const DriveStep step = me.StepFor(AngleOf(heading));
        // A tank that cannot make its drive step cannot fire.
        const bool drives = ground.Fits(me.image, me.x + step.dx, me.y + step.dy, AngleOf(heading));
        const int hit = drives ? MovesToHit(arena, Shot(me, Spot{me.x, me.y}, heading), mark,
                                            ExplosionFrames(sight), kShotFrames, moves)
                               : -1;
        if (hit < 0) {
            // Ready but missing, with the other tank there to be hit: the shot found before
            // no longer holds.
            if (at_spot && (sight.exploding == 0 || !drives)) {
                target_cell = -1;
                searched_for = Spot{-1000, -1000};
            }
            return keys;
        }
        if (Roll() >= traits.shot_percent) {
            decline_until = frame + kDeclineFrames;
            if (at_spot) target_cell = -1;
            return keys;
        }
        keys.forward = true;
        keys.fire = true;
        return keys;
    }

    // Plays `course` forward from `motion` against the bullet's places; the first frame
    // in which the hit test would find this tank, or -1.
    int FirstHit(const TTank& me, Motion motion, const Course& course, const std::vector<Spot>& path,
                 const platform::ImageRef& bullet_image) const {
        for (std::size_t k = 0; k < path.size(); ++k) {
            // Frame 0's hit test comes before any key of this frame counts: nothing helps.
            const Mark mark{me.image, motion.x + motion.dx, motion.y + motion.dy, motion.angle};
            if (k > 0 && mark.Meets(bullet_image, path[k].x, path[k].y)) return static_cast<int>(k);
            Keys keys = course.first;
            if (k > 0) {
                keys = course.keep_on ? Keys{0, course.first.forward, false}
                                      : KeysTowards(motion.angle, course.heading, course.drive);
            }
            motion.angle = AngleOf(HeadingOf(motion.angle) + keys.turn);
            const DriveStep step = me.StepFor(motion.angle);
            if (keys.forward && ground.Fits(me.image, motion.x + step.dx, motion.y + step.dy, motion.angle)) {
                motion.dx = step.dx;
                motion.dy = step.dy;
                motion.x += step.dx;
                motion.y += step.dy;
            }
        }
        return -1;
    }

    // Keeps `keys` while the other tank's bullet, as far as it has been taken in, misses
    // on that course; else the first way out of its path: standing, or turning to a heading
    // and driving there, the fewest turns first.
    Keys Dodge(TArena& arena, const TTank& me, const TTank& enemy, Keys keys) {
        const TBullet* shot = enemy.bullet.get();
        if (!shot || frame - enemy_shot_seen < traits.reaction_frames) return keys;
        // An expired bullet of a tank that updates is dropped before this tank is tested.
        if (shot->expired && enemy.exploding == 0) return keys;
        Sight enemy_now{};
        enemy_now.exploding = enemy.exploding;
        enemy_now.hit_time = enemy.hit_time;
        const int frozen = ExplosionFrames(enemy_now);
        const int life = FramesFor(TBullet::kLifeMs - platform::elapsed_ms(platform::millisecond_clock(), shot->birth_time)) + 2;
        const int frames = std::min(kWatchFrames, frozen + std::max(life, 1));
        const std::vector<Spot> path = BulletPath(arena, *shot, frozen, frames);
        moves += frames;

        const Motion motion{me.x, me.y, me.dx, me.dy, me.angle};
        Course keep;
        keep.first = keys;
        keep.keep_on = true;
        if (FirstHit(me, motion, keep, path, shot->image) < 0) return keys;

        Course best;
        int best_hit = 0;
        std::vector<Course> ways;
        Course stand;
        stand.heading = HeadingOf(me.angle);
        stand.first = KeysTowards(me.angle, stand.heading, false);
        ways.push_back(stand);
        for (const int turns : {0, 1, -1, 2, -2, 3, -3, 4}) {
            Course way;
            way.heading = (HeadingOf(me.angle) + turns + 8) % 8;
            way.drive = true;
            way.first = KeysTowards(me.angle, way.heading, true);
            ways.push_back(way);
        }
        for (const Course& way : ways) {
            const int hit = FirstHit(me, motion, way, path, shot->image);
            if (hit < 0) {
                best = way;
                break;
            }
            if (hit > best_hit) {
                best = way;
                best_hit = hit;
            }
        }
        // Off the nodes now: the way back is found afresh.
        waypoint = -1;
        via_set = false;
        return best.first;
    }

    // Notes whether the last frame's keys got the tank anywhere.
    void NoteProgress(const TTank& me) {
        const Spot here{me.x, me.y};
        stuck = drove && (here == last || here == before_last) ? stuck + 1 : 0;
        idle = here == last && !lining_up ? idle + 1 : 0;
        before_last = last;
        last = here;
    }

    // Starts driving off in an open direction, picked at random, for a while.
    void GetLoose(const TTank& me) {
        const int first = Roll() % 8;
        loose_heading = first;
        for (int i = 0; i < 8; ++i) {
            const int heading = (first + i) % 8;
            const DriveStep step = me.StepFor(AngleOf(heading));
            bool open = ground.Fits(me.image, me.x, me.y, AngleOf(heading));
            for (int k = 1; k <= 4 && open; ++k) {
                open = ground.Fits(me.image, me.x + k * step.dx, me.y + k * step.dy, AngleOf(heading));
            }
            if (open) {
                loose_heading = heading;
                break;
            }
        }
        loose_until = frame + kLooseFrames;
        stuck = 0;
        idle = 0;
        lost = false;
        waypoint = -1;
        via_set = false;
    }

    Keys Decide(TArena& arena, const TTank& me, const TTank& enemy) {
        NoteProgress(me);
        // Where the other tank drives is taken in after a reaction time; that it explodes is
        // seen at once (its own shot has just hit it).
        Sight sight = Seen();
        sight.exploding = enemy.exploding;
        sight.hit_time = enemy.hit_time;
        const Mark mark{enemy.image, sight.x + sight.dx, sight.y + sight.dy, sight.angle};
        bool at_spot = false;
        lining_up = false;
        if (stuck >= kStuckFrames || idle >= kIdleFrames) GetLoose(me);
        Keys keys;
        if (frame < loose_until) {
            keys = KeysTowards(me.angle, loose_heading, true);
        } else {
            keys = Hunt(arena, me, sight, mark, at_spot);
            if (lost) {
                GetLoose(me);
                keys = KeysTowards(me.angle, loose_heading, true);
            }
        }
        const Keys planned = keys;
        keys = Dodge(arena, me, enemy, keys);
        const bool dodging = keys.turn != planned.turn || keys.forward != planned.forward;
        keys = Fire(arena, me, sight, mark, keys, at_spot && !dodging);
        drove = keys.forward;
        return keys;
    }
};

Player::Player(Level level, const TArena& arena, const TTank& me)
    : mind_(std::make_unique<Mind>(level, arena, me)) {}

Player::~Player() = default;

namespace {

void Tap(int code) {
    platform::feed_key(code, true);
    platform::feed_key(code, false);
}

}  // namespace

void Player::Play(TArena& arena, const TTank& me, const TTank& enemy) {
    Mind& mind = *mind_;
    ++mind.frame;
    mind.moves = 0;
    mind.Look(enemy);
    Keys keys;
    // An exploding tank is not updated: presses would wait for the first update after.
    if (me.exploding == 0) keys = mind.Decide(arena, me, enemy);
    if (keys.turn != 0) Tap(keys.turn < 0 ? me.key_left : me.key_right);
    if ((platform::key_is_down(me.key_forward) != 0) != keys.forward) {
        platform::feed_key(me.key_forward, keys.forward);
    }
    if (keys.fire) Tap(me.key_fire);
}

}  // namespace computer
