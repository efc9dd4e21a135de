// The computer player's mind: each frame it looks (seeing), picks where to go and drives
// there (route), steps out of shots (dodge) and fires when a shot it plays forward hits
// (aim). Everything it does ends in red's keys.
#include "computer/computer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "combat/heading.h"
#include "computer/aim.h"
#include "computer/dice.h"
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
// How far the lines of fire to the other tank are played.
constexpr int kLineFrames = 200;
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
// Coming out of its own explosion, the player first drives out of the other tank's lines,
// or turns on it when close, for this long: it knows its explosion is ending, and a tank
// that waited for it is aiming.
constexpr int kRecoveryFrames = 16;
// Neither moving nor firing for this long, whatever it was waiting for, it drives off.
constexpr int kStallFrames = 75;
// Facing up to the other tank this long, or getting away from it this long, without a
// shot, it gives that up: the shot it turns for does not come, or the other tank keeps
// close. It then goes for a line of fire, however close, for a while.
constexpr int kFaceUpFrames = 40;
constexpr int kEscapeFrames = 90;
constexpr int kPressOnFrames = 240;
// Pressing on, its ways keep only this far off the other tank: the tanks do not touch.
constexpr int kNoTouch = 64;
// The other tank there to hit this long without a hit, and sitting still for a while, the
// player takes care: it goes closer, takes straight shots, and aims and hesitates a
// quarter of its usual. (A tank that keeps moving is no target to walk up to.)
constexpr int kCarefulFrames = 8 * 60;
constexpr int kSittingFrames = 2 * 60;
// After the other tank's explosion ends, no shot lands on it within this many frames, and
// a couple more for a clock that runs unevenly: it gets clear first.
constexpr int kClearFrames = 30 + 2;
// A tank's picture and a bullet's together reach this far from the tank's centre along
// either axis, whatever the headings, with a step to spare; a shot's way closes on a tank
// by at most a bullet step (4 pixels) a frame along each axis, and by a drive step (2)
// more once the tank can drive.
constexpr int kShotReach = 48;

enum class Mode { attack, reposition, back_off, escape };

Spot At(const TTank& tank) { return Spot{tank.x, tank.y}; }

platform::ImageRef ShotImage(const TTank& tank) {
    platform::ImageRef image = platform::load_image(tank.bullet_image_path, -1);
    platform::center_image_handle(image);
    return image;
}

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
          lines(ground, skill.shot_bounces, kLineFrames),
          dodger(ground),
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
    Trigger trigger;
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
    // The last places its shots missed from, and how many missed in a row: it tries
    // elsewhere, and after two misses it goes closer and takes straight shots, which its
    // aim errs less on.
    std::array<int, 4> missed_from{-1, -1, -1, -1};
    int misses = 0;
    int shot_cell = -1;        // where its shot in flight left from
    int other_lives_shot = 0;  // the other tank's lives when it left
    int other_whole_since = 0;  // the frame the other tank was last seen exploding
    int other_still_since = 0;  // the frame the other tank was last seen to move
    Spot other_at{};

    // Progress.
    Spot last{}, before_last{};
    bool drove = false;
    int stuck = 0;
    int idle = 0;
    int loose_until = 0;
    int loose_heading = 0;
    bool was_exploding = false;
    int recovered_frame = -kRecoveryFrames;
    // The last frame it moved or a shot of its own left; the shot that left last.
    int deed_frame = 0;
    int last_shot_birth = -1;
    // Since when it has faced up to the other tank, or been getting away from it (-1: not).
    int facing_up_since = -1;
    int escaping_since = -1;
    // Until this frame it goes for a line of fire close to the other tank, not away.
    int press_on_until = 0;
    std::vector<int> to_other;  // steps over the nodes to the other tank, when hunting it

    TankInput Play(const TMatch& match);

    void Forget() {
        goal = -1;
        trigger.Forget();
        dodger.Forget();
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
        loose_heading = route.OpenHeading(me, dice.Roll(heading::kCount));
        loose_until = frame + kLooseFrames;
        stuck = 0;
        idle = 0;
        goal = -1;
        route.Leave();
    }

    bool PressingOn() const { return frame < press_on_until; }
    bool Careful() const {
        return frame - other_whole_since >= kCarefulFrames && frame - other_still_since >= kSittingFrames;
    }

    // Whether a shot fired this frame could land on the other tank, wherever it drives,
    // before it has been clear of its explosion for kClearFrames: however sure the aim,
    // such a shot is not fired. Counted from the tank as it is, which the player sees.
    bool TooSoonToFire(const TTank& me, const TTank& other) const {
        int end = eyes.ExplosionEnd();
        if (end < 0) return false;
        // Still held past the expected end: it comes out in the next frame at the soonest.
        if (other.exploding) end = std::max(end, frame + 1);
        const int clear = end + kClearFrames;
        if (frame >= clear) return false;
        int gap = std::max(0, Chebyshev(At(me), At(other)) - kShotReach);
        // Frames to close the gap: a bullet's steps while the tank is held, then a bullet's
        // and a tank's.
        const int held = std::max(0, end - frame);
        int soonest = 0;
        if (gap <= 4 * held) {
            soonest = gap / 4;
        } else {
            gap -= 4 * held;
            soonest = held + gap / 6;
        }
        return frame + soonest < clear;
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
        if (Distance(At(me), At(other.tank)) < kContact && !PressingOn()) return Mode::escape;
        const bool respite = other.tank.exploding != 0 || frame < EarliestHitFrame();
        if (PressingOn()) return Loaded(me) && !respite ? Mode::attack : Mode::reposition;
        // A player who lets the other get clear backs off meanwhile.
        if (respite && !skill.presses) return Mode::back_off;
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
                wish.near = PressingOn() ? 0 : 150;
                wish.far = 320;
                // Far enough to reach a line round the walls of any of the maps.
                wish.max_steps = 12;
                // A line of fire, the quicker the better; not the place whose shot was just
                // found not to hit.
                wish.worth = [&, this](int cell) {
                    const int k = lines.From(cell).frames;
                    // After misses, or taking care, straight shots first: a banked one counts
                    // as if it took 100 frames more.
                    const int direct = lines.DirectFrom(cell).frames;
                    const bool straight_first = misses >= 2 || Careful();
                    const int line = !straight_first || k < 0 ? k : direct >= 0 ? direct : k + 100;
                    const bool missed = cell == missed_cell ||
                                        std::find(missed_from.begin(), missed_from.end(), cell) != missed_from.end();
                    return (line < 0 ? 0 : std::min(0, -30 + line / 5)) + (missed ? 40 : 0);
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
        const auto roll = [this](int n) { return dice.Roll(n); };
        goal = route.Pick(me, wish, roll);
        if (mode == Mode::attack && (goal < 0 || lines.From(goal).frames < 0)) goal = Hunt(me, now, wish, roll);
        goal_frame = frame;
        goal_enemy = wish.enemy;
        arrived_frame = -1;
        aim_heading = -1;
        if (goal >= 0 && mode == Mode::attack && lines.From(goal).frames >= 0) aim_heading = lines.From(goal).heading;
    }

    // No line of fire near by the ways: the nearest node with one, however far round the
    // walls, closer than it likes when none keeps its distance; while none is known, the
    // node nearest the other tank by the ways.
    int Hunt(const TTank& me, const Judgement& now, Wish wish, const std::function<int(int)>& roll) {
        wish.near = 0;
        wish.far = 1 << 20;
        wish.max_steps = Ground::kFar - 1;
        wish.min_steps = 0;
        wish.whim = 2;
        wish.worth = [this](int cell) { return lines.From(cell).frames >= 0 ? 0 : 1 << 16; };
        int lined = route.Pick(me, wish, roll);
        if (lined >= 0 && lines.From(lined).frames >= 0) return lined;
        // None that keeps its distance: closer, then, as long as the tanks do not touch.
        if (!PressingOn()) {
            press_on_until = frame + kPressOnFrames;
            route.KeepOff(wish.enemy, kNoTouch);
            lined = route.Pick(me, wish, roll);
            if (lined >= 0 && lines.From(lined).frames >= 0) return lined;
        }
        const int target = ground.NodeNear(Spot{now.tank.x, now.tank.y});
        if (target < 0) return lined;
        ground.Distances(target, to_other);
        wish.worth = [this](int cell) {
            const int steps = to_other[static_cast<std::size_t>(cell)];
            return steps >= Ground::kFar ? 1 << 16 : 3 * steps;
        };
        return route.Pick(me, wish, roll);
    }

    bool NeedsGoal(const TTank& me, Mode next, const Judgement& now) const {
        if (next != mode || route.lost()) return true;
        // Getting away with no node to go to: looking again as the other tank comes on.
        if (goal < 0) return mode != Mode::escape || Distance(goal_enemy, At(now.tank)) > 4;
        if (frame - goal_frame >= kReplanFrames) return true;
        if (Distance(goal_enemy, At(now.tank)) > kReplanMove) return true;
        const bool there = Spot{me.x, me.y} == Ground::SpotOf(goal);
        // Moving on from a place reached: only in attack does it stay a moment to aim.
        if (there && (mode != Mode::attack || aim_heading < 0)) return true;
        return there && arrived_frame >= 0 && frame - arrived_frame > kIdleFrames / 2;
    }

    // Close to the other tank with a shot to fire: it turns to face it, and Fire takes the
    // shot once a turn lines it up. Running off would only show it its back.
    bool FacesUp(const TTank& me, const Judgement& now) const {
        return skill.faces_up && Loaded(me) && now.tank.exploding == 0 &&
               Distance(At(me), At(now.tank)) < kFaceUp;
    }
    TankInput FaceUp(const TTank& me, const Judgement& now) const {
        return KeysTowards(me.angle, heading::Nearest(now.tank.x - me.x, now.tank.y - me.y), false);
    }

    // This frame's keys on the way to the goal, or turning to aim once there.
    TankInput Steer(const TTank& me) {
        if (frame < loose_until) return KeysTowards(me.angle, loose_heading, true);
        if (mode == Mode::escape && goal < 0) return route.GetAway(me, goal_enemy);
        if (goal < 0) return TankInput{};
        if (Spot{me.x, me.y} == Ground::SpotOf(goal)) {
            if (arrived_frame < 0) arrived_frame = frame;
            if (aim_heading >= 0) return KeysTowards(me.angle, aim_heading, false);
            return TankInput{};
        }
        return route.Toward(me, goal);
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
    const int shot_birth = me.bullet ? me.bullet->birth_time : -1;
    if (idle == 0 || (shot_birth >= 0 && shot_birth != last_shot_birth)) deed_frame = frame;
    if (last_shot_birth >= 0 && shot_birth != last_shot_birth) {
        // The shot it had out is gone: a miss unless the other tank lost a life.
        if (other.lives < other_lives_shot) {
            misses = 0;
        } else {
            ++misses;
            std::rotate(missed_from.begin(), missed_from.begin() + 1, missed_from.end());
            missed_from.back() = shot_cell;
            // Missing from afar, it goes closer.
            if (misses >= 2 && !PressingOn()) {
                press_on_until = frame + kPressOnFrames;
                goal = -1;
            }
        }
    }
    if (shot_birth >= 0 && shot_birth != last_shot_birth) {
        shot_cell = Ground::CellAt(me.x, me.y);
        other_lives_shot = other.lives;
    }
    last_shot_birth = shot_birth;
    // Nothing done for a while: off somewhere new. Sooner while the other tank explodes:
    // nobody sits and waits for it to come out.
    if (frame - deed_frame >= (other.exploding ? kIdleFrames : kStallFrames)) {
        deed_frame = frame;
        GetLoose(me);
    }
    if (stuck >= kStuckFrames || idle >= kIdleFrames) GetLoose(me);

    const Judgement now = eyes.Judge(other, me, arena, frame, other_shot_image, true, budget);
    Judgement aimed = skill.anticipates ? now : eyes.Judge(other, me, arena, frame, other_shot_image, false, budget);
    if (other.exploding) other_whole_since = frame;
    if (At(other) != other_at) other_still_since = frame;
    other_at = At(other);
    if (Careful() && !PressingOn()) {
        press_on_until = frame + kPressOnFrames;
        goal = -1;
    }
    // Taking care, it also hesitates less: the tank drives on while it hesitates, and its
    // shot leaves from where it has got to.
    Skill aim = skill;
    if (Careful()) {
        aim.aim_error /= 4;
        aim.fire_delay /= 4;
    }
    trigger.Misjudge(aimed, frame, aim, dice);

    route.KeepOff(Spot{now.tank.x, now.tank.y}, PressingOn() ? kNoTouch : kContact);
    lines.Aim(now.tank.x, now.tank.y);
    lines.Work(arena, my_shot_image, budget);
    if (goal >= 0 && arrived_frame >= 0 && frame - arrived_frame > kIdleFrames / 2) missed_cell = goal;
    const Mode next = ModeFor(me, now);
    if (frame >= loose_until && NeedsGoal(me, next, now)) {
        mode = next;
        PickGoal(me, now);
    }
    // Getting away that does not get it away, or facing up that brings no shot: it gives
    // that up and goes for a line of fire instead.
    escaping_since = mode == Mode::escape ? (escaping_since < 0 ? frame : escaping_since) : -1;
    const bool faces_up = !PressingOn() && FacesUp(me, now) &&
                          (mode == Mode::escape || frame - recovered_frame < kRecoveryFrames);
    facing_up_since = faces_up ? (facing_up_since < 0 ? frame : facing_up_since) : -1;
    if ((facing_up_since >= 0 && frame - facing_up_since >= kFaceUpFrames) ||
        (escaping_since >= 0 && frame - escaping_since >= kEscapeFrames)) {
        press_on_until = frame + kPressOnFrames;
        facing_up_since = escaping_since = -1;
        goal = -1;
    }
    TankInput keys;
    if (frame < loose_until) {
        keys = Steer(me);
    } else if (faces_up && facing_up_since >= 0) {
        keys = FaceUp(me, now);
    } else if (frame - recovered_frame < kRecoveryFrames) {
        keys = route.GetAway(me, Spot{now.tank.x, now.tank.y});
    } else {
        keys = Steer(me);
    }
    if (route.lost()) {
        GetLoose(me);
        keys = Steer(me);
    }
    bool left_way = false;
    keys = dodger.Steer(arena, me, now, keys, frame, skill, stuck != 0, dice, budget, left_way);
    // Off its way to dodge: the way on is found afresh.
    if (left_way) route.Leave();
    // Standing at the goal to aim, the tank may turn and drive into its shot.
    keys = trigger.Pull(arena, me, aimed, keys, frame, EarliestHitFrame(), TooSoonToFire(me, other), aim, ground,
                        lines, my_shot_image, dice, budget);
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
