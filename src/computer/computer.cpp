// The computer player's mind: each frame it looks, picks where to go, steps out of shots
// and fires when a shot it plays forward hits. Everything it does ends in red's keys.
#include "computer/computer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>

#include "combat/heading.h"
#include "computer/aim.h"
#include "computer/dodge.h"
#include "computer/ground.h"
#include "computer/lookahead.h"
#include "computer/route.h"
#include "computer/seeing.h"
#include "computer/skill.h"

namespace computer {

namespace {

// Tank and bullet updates one frame may play forward. An update costs from a tenth to
// half a microsecond (a turned tank's overlap tests cost most), so this keeps the worst
// frame near half a millisecond; most frames use a small part of it.
constexpr int kThinkLimit = 1500;
// How long a shot is played forward: shots that take longer are seen coming.
constexpr int kShotHorizon = 200;
// Closer than this the tanks nearly touch: the player gets away.
constexpr int kContact = 110;
// Closer than this, with a shot to fire, the player turns on the other tank instead.
constexpr int kFaceUp = 150;
// The goal is chosen afresh this often, and when the other tank has moved this far.
constexpr int kReplanFrames = 45;
constexpr int kReplanMove = 50;
// Standing about this long, or driving without getting anywhere for this many frames,
// sends the tank off in an open direction for a short while.
constexpr int kIdleFrames = 40;
constexpr int kStuckFrames = 4;
constexpr int kLooseFrames = 12;
// A dodge once chosen is kept this many frames while it still clears the shot.
constexpr int kDodgeFrames = 8;
// The aim error is rolled afresh this often.
constexpr int kAimErrorFrames = 30;
// Coming out of its own explosion, the player first drives out of the other tank's lines
// for this long: it knows its explosion is ending, and a tank that waited for it is aiming.
constexpr int kRecoveryFrames = 16;
// Driving away is judged by where this many steps take the tank.
constexpr int kGetAwaySteps = 16;

enum class Mode { attack, reposition, back_off, escape };

// The random choices of one match: splitmix64, small and the same everywhere.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    // A number from 0 to n - 1 (0 when n <= 0).
    int Roll(int n) {
        state_ += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return n <= 0 ? 0 : static_cast<int>(z % static_cast<std::uint64_t>(n));
    }

private:
    std::uint64_t state_;
};

int Distance(int ax, int ay, int bx, int by) {
    const double dx = ax - bx, dy = ay - by;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

platform::ImageRef ShotImage(const TTank& tank) {
    platform::ImageRef image = platform::load_image(tank.bullet_image_path, -1);
    platform::center_image_handle(image);
    return image;
}

// A tank fires in an update whose bullet step leaves it without a bullet.
bool Loaded(const TTank& tank) { return !tank.bullet || tank.bullet->expired; }

}  // namespace

std::optional<Level> ParseLevel(std::string_view text) {
    if (text == "easy") return Level::easy;
    if (text == "normal") return Level::normal;
    if (text == "hard") return Level::hard;
    return std::nullopt;
}

std::uint64_t NewSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

struct Player::Mind {
    Mind(Level level_, const TMatch& match, std::uint64_t seed_)
        : level(level_),
          seed(seed_),
          skill(SkillOf(level_)),
          dice(seed_),
          ground(*match.arena, match.red->image, match.red->speed),
          route(ground),
          eyes(skill.reaction_frames),
          lines(ground, skill.shot_bounces, kShotHorizon),
          my_shot_image(ShotImage(*match.red)),
          other_shot_image(ShotImage(*match.green)) {}

    const Level level;
    const std::uint64_t seed;
    const Skill skill;
    Dice dice;
    const Ground ground;
    Route route;
    Eyes eyes;
    LineFinder lines;
    Dodger dodger;
    platform::ImageRef my_shot_image;
    platform::ImageRef other_shot_image;
    int frame = 0;

    // Where it is going and why.
    Mode mode = Mode::attack;
    int goal = -1;
    int goal_frame = 0;
    int aim_heading = -1;  // the heading a shot from the goal takes, in attack
    Spot goal_enemy{};     // where the other tank was judged when the goal was chosen
    int arrived_frame = -1;
    int missed_cell = -1;  // the last place whose line gave no shot that hits

    // A shot decided on, pressed a little late.
    int fire_frame = -1;
    int fire_heading = 0;

    // Whether the other tank's shot (by the frame it was first seen) was noticed.
    int noticed_shot = -1;
    bool noticed = false;
    // A dodge under way.
    bool dodging = false;
    Course dodge{};
    int dodge_until = 0;

    // The aim error of the moment.
    int error_x = 0, error_y = 0, error_frame = -kAimErrorFrames;

    // Progress.
    Spot last{}, before_last{};
    bool drove = false;
    int stuck = 0;
    int idle = 0;
    int loose_until = 0;
    int loose_heading = 0;
    bool was_exploding = false;
    int away_heading = -1;
    int recovered_frame = -kRecoveryFrames;

    TankInput Play(const TMatch& match);

    void Forget() {
        goal = -1;
        fire_frame = -1;
        dodging = false;
        route.Leave();
    }

    void NoteProgress(const TTank& me) {
        const Spot here{me.x, me.y};
        stuck = drove && (here == last || here == before_last) ? stuck + 1 : 0;
        idle = here == last ? idle + 1 : 0;
        before_last = last;
        last = here;
    }

    // Drives off in an open direction, picked at random, for a short while.
    void GetLoose(const TTank& me) {
        const int first = dice.Roll(heading::kCount);
        loose_heading = first;
        for (int i = 0; i < heading::kCount; ++i) {
            const int h = heading::Wrap(first + i);
            const DriveStep step = me.StepFor(heading::AngleOf(h));
            bool open = true;
            for (int k = 0; k <= 4 && open; ++k) {
                open = ground.Fits(me.image, me.x + k * step.dx, me.y + k * step.dy, heading::AngleOf(h));
            }
            if (open) {
                loose_heading = h;
                break;
            }
        }
        loose_until = frame + kLooseFrames;
        stuck = 0;
        idle = 0;
        goal = -1;
        route.Leave();
    }

    // The frame from which the other tank may be hit again without being camped on: its
    // explosion's end and the respite after it.
    int EarliestHitFrame() const {
        const int end = eyes.ExplosionEnd();
        return end < 0 ? 0 : end + skill.respite_frames;
    }

    Mode ModeFor(const TTank& me, const Judgement& other) const {
        // Close to the other tank, exploding or not, the player gets away first: once it
        // can act again it is a shot at point-blank range.
        if (Distance(me.x, me.y, other.tank.x, other.tank.y) < kContact) return Mode::escape;
        const bool respite = other.tank.exploding != 0 || frame < EarliestHitFrame();
        if (respite && level != Level::hard) return Mode::back_off;
        return Loaded(me) ? Mode::attack : Mode::reposition;
    }

    void PickGoal(const TTank& me, const Judgement& now) {
        Wish wish;
        wish.enemy = Spot{now.tank.x, now.tank.y};
        wish.whim = skill.whim;
        // Cover: no straight shot from the other tank reaches the place, and it is out of
        // the line the other tank faces (it fires along it next).
        const int other_heading = heading::Of(now.tank.angle);
        const auto cover = [&, this](int cell) {
            const Spot s = Ground::SpotOf(cell);
            return (lines.DirectFrom(cell).frames >= 0 ? 0 : -10) +
                   (InLine(now.tank, other_heading, s.x, s.y) ? 6 : 0);
        };
        switch (mode) {
            case Mode::attack:
                wish.near = 150;
                wish.far = 320;
                // Far enough to reach a line round the walls of any of the maps.
                wish.max_steps = 12;
                // A line of fire, the quicker the better; not the place whose shot was just
                // found not to hit.
                wish.worth = [&, this](int cell) {
                    const int k = lines.From(cell).frames;
                    return (k < 0 ? 0 : std::min(0, -30 + k / 5)) + (cell == missed_cell ? 40 : 0);
                };
                break;
            case Mode::reposition:
                wish.near = 170;
                wish.far = 360;
                wish.max_steps = 7;
                wish.min_steps = 2;
                wish.worth = cover;
                break;
            case Mode::back_off:
                wish.near = 240;
                wish.far = 420;
                wish.max_steps = 8;
                wish.min_steps = 1;
                wish.worth = cover;
                break;
            case Mode::escape:
                // Over the nodes that keep off the other tank; from too close for any of
                // them, straight away (GetAway).
                wish.near = 220;
                wish.far = 500;
                wish.max_steps = 8;
                wish.min_steps = 1;
                wish.whim = 3;
                break;
        }
        goal = route.Pick(me, wish, [this](int n) { return dice.Roll(n); });
        goal_frame = frame;
        goal_enemy = wish.enemy;
        arrived_frame = -1;
        aim_heading = -1;
        if (goal >= 0 && mode == Mode::attack && lines.From(goal).frames >= 0) aim_heading = lines.From(goal).heading;
    }

    bool NeedsGoal(const TTank& me, Mode next, const Judgement& now) const {
        if (next != mode || route.lost()) return true;
        // Getting away with no node to go to: looking again as the other tank comes on.
        if (goal < 0) return mode != Mode::escape || Distance(goal_enemy.x, goal_enemy.y, now.tank.x, now.tank.y) > 4;
        if (frame - goal_frame >= kReplanFrames) return true;
        if (Distance(goal_enemy.x, goal_enemy.y, now.tank.x, now.tank.y) > kReplanMove) return true;
        const bool there = Spot{me.x, me.y} == Ground::SpotOf(goal);
        // Moving on from a place reached: only in attack does it stay a moment to aim.
        if (there && (mode != Mode::attack || aim_heading < 0)) return true;
        return there && arrived_frame >= 0 && frame - arrived_frame > kIdleFrames / 2;
    }

    // Drives away from the other tank at `from`: of the headings open for a few steps, the
    // one that soonest gets furthest from it off its eight lines of fire.
    TankInput GetAway(const TTank& me, Spot from) {
        int best = heading::Of(me.angle), best_score = -1 << 30;
        for (int h = 0; h < heading::kCount; ++h) {
            const float angle = heading::AngleOf(h);
            const DriveStep step = me.StepFor(angle);
            // Where a stretch of driving that way gets it: as far as the tank fits.
            int reach = 0;
            while (reach < kGetAwaySteps &&
                   ground.Fits(me.image, me.x + (reach + 1) * step.dx, me.y + (reach + 1) * step.dy, angle)) {
                ++reach;
            }
            if (reach < 2) continue;
            const int x = me.x + reach * step.dx, y = me.y + reach * step.dy;
            const int dx = std::abs(x - from.x), dy = std::abs(y - from.y);
            // Out of the other tank's lines: a shot along one meets a tank within about
            // 33 pixels of it.
            const bool in_line = dx < 34 || dy < 34 || std::abs(dx - dy) < 48;
            int score = Distance(x, y, from.x, from.y) - (in_line ? 60 : 0) -
                        4 * std::abs(heading::TurnsBetween(heading::Of(me.angle), h));
            // Keeping to the way chosen a frame ago: no dithering between two.
            if (h == away_heading) score += 12;
            if (score > best_score) {
                best_score = score;
                best = h;
            }
        }
        away_heading = best;
        route.Leave();
        return KeysTowards(me.angle, best, true);
    }

    // Close to the other tank with a shot to fire: it turns to face it, and Fire takes the
    // shot once a turn lines it up. Running off would only show it its back.
    bool FacesUp(const TTank& me, const Judgement& now) const {
        return skill.faces_up && Loaded(me) && now.tank.exploding == 0 &&
               Distance(me.x, me.y, now.tank.x, now.tank.y) < kFaceUp;
    }
    TankInput FaceUp(const TTank& me, const Judgement& now) const {
        return KeysTowards(me.angle, heading::Nearest(now.tank.x - me.x, now.tank.y - me.y), false);
    }

    // This frame's keys on the way to the goal, or turning to aim once there.
    TankInput Steer(const TTank& me) {
        if (frame < loose_until) return KeysTowards(me.angle, loose_heading, true);
        if (mode == Mode::escape && goal < 0) return GetAway(me, goal_enemy);
        if (goal < 0) return TankInput{};
        if (Spot{me.x, me.y} == Ground::SpotOf(goal)) {
            if (arrived_frame < 0) arrived_frame = frame;
            if (aim_heading >= 0) return KeysTowards(me.angle, aim_heading, false);
            return TankInput{};
        }
        return route.Toward(me, goal);
    }

    // Keeps `keys` while the other tank's shot, as judged, misses on that course; else the
    // best way out of its path.
    TankInput Dodge(TArena& arena, const TTank& me, const Judgement& now, TankInput keys, Budget& budget) {
        if (now.shot_seen != noticed_shot) {
            noticed_shot = now.shot_seen;
            noticed = dice.Roll(100) < skill.notice_percent;
        }
        if (!noticed) {
            dodging = false;
            return keys;
        }
        dodger.Watch(arena, now, me, frame, skill.dodge_frames, skill.read_bounces, budget);
        if (!dodger.Threat()) {
            dodging = false;
            return keys;
        }
        const int facing = heading::Of(me.angle);
        if (dodging && frame < dodge_until && stuck == 0 && dodger.FirstHit(arena, me, dodge, frame, budget) < 0) {
            return KeysTowards(me.angle, dodge.heading, dodge.drive);
        }
        const Course planned{heading::Wrap(facing + (keys.turn_right ? 1 : 0) - (keys.turn_left ? 1 : 0)),
                             keys.forward};
        if (dodger.FirstHit(arena, me, planned, frame, budget) < 0) {
            dodging = false;
            return keys;
        }
        // Every way out: standing, or turning to a heading and driving; the nearest the way
        // it meant to go first, on the move (a shot left standing still in the way, when
        // its owner explodes, is driven round) and not towards the other tank. The first
        // that clears the shot is taken; of none, the one hit last.
        const int towards_other = heading::Towards(now.tank.x - me.x, now.tank.y - me.y);
        struct Way {
            int order;
            Course course;
        };
        std::array<Way, heading::kCount + 1> ways{};
        for (int i = -1; i < heading::kCount; ++i) {
            const Course way = i < 0 ? Course{facing, false} : Course{i, true};
            int order = 4 * std::abs(heading::TurnsBetween(planned.heading, way.heading));
            // Standing still, or driving into a block, which comes to the same.
            const DriveStep step = me.StepFor(heading::AngleOf(way.heading));
            if (!way.drive || !ground.Fits(me.image, me.x + step.dx, me.y + step.dy, heading::AngleOf(way.heading))) {
                order += 12;
            }
            if (way.drive && std::abs(heading::TurnsBetween(way.heading, towards_other)) <= 1) order += 12;
            // Of two as good, either.
            order += dice.Roll(4);
            ways[static_cast<std::size_t>(i + 1)] = {order, way};
        }
        std::sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) { return a.order < b.order; });
        Course best = planned;
        int best_hit = -1;
        for (const Way& way : ways) {
            if (!budget.Left()) break;
            const int hit = dodger.FirstHit(arena, me, way.course, frame, budget);
            if (hit < 0) {
                best = way.course;
                break;
            }
            if (hit > best_hit) {
                best_hit = hit;
                best = way.course;
            }
        }
        dodging = true;
        dodge = best;
        dodge_until = frame + kDodgeFrames;
        route.Leave();
        return KeysTowards(me.angle, best.heading, best.drive);
    }

    // Whether a line found leaves at `to` from where the tank stands, a node's spot.
    bool OnALine(const TTank& me, int to) const {
        const int cell = Ground::CellAt(me.x, me.y);
        if (!ground.IsNode(cell) || Ground::SpotOf(cell) != Spot{me.x, me.y}) return false;
        const LineFinder::Line line = lines.From(cell);
        return line.frames >= 0 && line.heading == to;
    }

    // Fires when a shot it plays forward hits, turning by at most one press this frame.
    TankInput Fire(TArena& arena, const TTank& me, const Judgement& aimed, TankInput keys, Budget& budget) {
        const int facing = heading::Of(me.angle);
        if (fire_frame >= 0) {
            if (frame < fire_frame) {
                // Holding the heading for the shot it has made up its mind to.
                keys.turn_left = keys.turn_right = false;
                return keys;
            }
            fire_frame = -1;
            TankInput shot = KeysTowards(me.angle, fire_heading, true);
            shot.forward = true;
            shot.fire = true;
            return shot;
        }
        if (!Loaded(me)) return keys;
        if (!skill.presses && aimed.tank.exploding != 0) return keys;
        const int planned_turn = (keys.turn_right ? 1 : 0) - (keys.turn_left ? 1 : 0);
        const int earliest = EarliestHitFrame() - frame;
        int forecasts = 0;
        for (const int turn : {planned_turn, 0, -1, 1}) {
            if (turn != planned_turn && turn == 0 && planned_turn == 0) continue;
            const int to = heading::Wrap(facing + turn);
            if (!InLine(me, to, aimed.tank.x, aimed.tank.y) && !OnALine(me, to)) continue;
            if (forecasts == 2 || !budget.Left()) break;
            ++forecasts;
            const int hit = ForecastShot(arena, me, turn, aimed, skill.shot_bounces, kShotHorizon, frame,
                                         my_shot_image, budget);
            if (hit < 0 || hit < earliest) continue;
            const int delay = dice.Roll(skill.fire_delay + 1);
            if (delay > 0) {
                fire_frame = frame + delay;
                fire_heading = to;
                keys.turn_left = keys.turn_right = false;
                return keys;
            }
            return KeysOf(turn, true, true);
        }
        return keys;
    }

    void AimError(Judgement& aimed) {
        if (frame - error_frame >= kAimErrorFrames) {
            error_frame = frame;
            error_x = dice.Roll(2 * skill.aim_error + 1) - skill.aim_error;
            error_y = dice.Roll(2 * skill.aim_error + 1) - skill.aim_error;
        }
        aimed.tank.x += error_x;
        aimed.tank.prev_x += error_x;
        aimed.tank.y += error_y;
        aimed.tank.prev_y += error_y;
    }
};

TankInput Player::Mind::Play(const TMatch& match) {
    ++frame;
    Budget budget(kThinkLimit);
    TArena& arena = *match.arena;
    const TTank& me = *match.red;
    const TTank& other = *match.green;
    eyes.Look(other, frame);
    if (me.exploding) {
        Forget();
        was_exploding = true;
        return TankInput{};
    }
    if (was_exploding) recovered_frame = frame;
    was_exploding = false;
    NoteProgress(me);
    if (stuck >= kStuckFrames || idle >= kIdleFrames) GetLoose(me);

    const Judgement now = eyes.Judge(other, me, arena, frame, other_shot_image, true, budget);
    Judgement aimed = skill.anticipates ? now : eyes.Judge(other, me, arena, frame, other_shot_image, false, budget);
    AimError(aimed);

    route.KeepOff(Spot{now.tank.x, now.tank.y}, kContact);
    lines.Aim(now.tank.x, now.tank.y);
    lines.Work(arena, my_shot_image, budget);
    if (goal >= 0 && arrived_frame >= 0 && frame - arrived_frame > kIdleFrames / 2) missed_cell = goal;
    const Mode next = ModeFor(me, now);
    if (frame >= loose_until && NeedsGoal(me, next, now)) {
        mode = next;
        PickGoal(me, now);
    }
    TankInput keys;
    if (FacesUp(me, now) && (mode == Mode::escape || frame - recovered_frame < kRecoveryFrames)) {
        keys = FaceUp(me, now);
    } else if (frame - recovered_frame < kRecoveryFrames) {
        keys = GetAway(me, Spot{now.tank.x, now.tank.y});
    } else {
        keys = Steer(me);
    }
    if (route.lost()) {
        GetLoose(me);
        keys = Steer(me);
    }
    keys = Dodge(arena, me, now, keys, budget);
    // Standing at the goal to aim, the tank may turn and drive into its shot.
    keys = Fire(arena, me, aimed, keys, budget);
    drove = keys.forward;
    return keys;
}

Player::Player(Level level, const TMatch& match, std::uint64_t seed)
    : mind_(std::make_unique<Mind>(level, match, seed)) {}

Player::~Player() = default;

TankInput Player::Play(const TMatch& match) { return mind_->Play(match); }

std::uint64_t Player::seed() const { return mind_->seed; }

Level Player::level() const { return mind_->level; }

}  // namespace computer
