#include "computer/dodge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "combat/heading.h"

namespace computer {

namespace {

// A tank's picture and a bullet's together reach this far from the tank's centre, whatever
// the heading, with a drive step to spare.
constexpr int kReach = 48;
// A way out once chosen is kept this many frames while it still clears the shot.
constexpr int kDodgeFrames = 8;

}  // namespace

void Dodger::Watch(TArena& arena, const Judgement& other, const TTank& me, int frame, int horizon,
                   int read_bounces, Budget& budget) {
    places_.clear();
    threat_ = false;
    holder_ = CopyOf(other.tank);
    if (!holder_.bullet) return;
    // The player's own shot is left out: it might hit first and end this one, but that is
    // no way to count on. Its owner's update moves the shot first, wherever the owner goes.
    int bounced = 0;
    for (int k = 0; k < horizon; ++k) {
        if (k >= other.frozen_frames && holder_.bullet) {
            holder_.exploding = 0;
            const int dx = holder_.bullet->dx, dy = holder_.bullet->dy;
            holder_.MoveShot(arena, ClockAt(frame + k));
            budget.Spend(1);
            if (holder_.bullet) {
                bounced += (holder_.bullet->dx != dx) + (holder_.bullet->dy != dy);
                if (bounced > read_bounces) holder_.bullet = nullptr;
            }
        }
        Place place;
        place.live = holder_.bullet != nullptr;
        if (place.live) place.shot = *holder_.bullet;
        places_.push_back(place);
        // Where the tank could be by frame k: a drive step a frame.
        if (place.live && std::max(std::abs(place.shot.x - me.x), std::abs(place.shot.y - me.y)) <=
                              kReach + me.speed * (k + 1)) {
            threat_ = true;
        }
    }
    // FirstHit puts each frame's shot into this one.
    holder_.bullet = std::make_shared<TBullet>();
}

int Dodger::FirstHit(TArena& arena, const TTank& me, const Course& course, int frame,
                     Budget& budget) {
    TTank runner = CopyOf(me, false);
    for (int k = 0; k < static_cast<int>(places_.size()); ++k) {
        const Place& place = places_[static_cast<std::size_t>(k)];
        // A shot once gone stays gone: nothing later can hit.
        if (!place.live) return -1;
        *holder_.bullet = place.shot;
        const TankInput keys = KeysTowards(runner.angle, course.heading, course.drive);
        runner.Rehearse(arena, holder_, keys, ClockAt(frame + k), nullptr);
        budget.Spend(1);
        if (runner.exploding) return k;
    }
    return -1;
}

TankInput Dodger::Steer(TArena& arena, const TTank& me, const Judgement& other, TankInput keys, int frame,
                        const Skill& skill, bool stuck, Dice& dice, Budget& budget, bool& left_way) {
    left_way = false;
    if (other.shot_seen != noticed_shot_) {
        noticed_shot_ = other.shot_seen;
        noticed_ = dice.Roll(100) < skill.notice_percent;
    }
    if (!noticed_) {
        dodging_ = false;
        return keys;
    }
    Watch(arena, other, me, frame, skill.dodge_frames, skill.read_bounces, budget);
    if (!threat_) {
        dodging_ = false;
        return keys;
    }
    const int facing = heading::Of(me.angle);
    if (dodging_ && frame < dodge_until_ && !stuck && FirstHit(arena, me, dodge_, frame, budget) < 0) {
        return KeysTowards(me.angle, dodge_.heading, dodge_.drive);
    }
    const Course planned{heading::Wrap(facing + (keys.turn_right ? 1 : 0) - (keys.turn_left ? 1 : 0)),
                         keys.forward};
    if (FirstHit(arena, me, planned, frame, budget) < 0) {
        dodging_ = false;
        return keys;
    }
    // Every way out: standing, or turning to a heading and driving; the nearest the way it
    // meant to go first, on the move (a shot left standing still in the way, when its owner
    // explodes, is driven round) and not towards the other tank. The first that clears the
    // shot is taken; of none, the one hit last.
    const int towards_other = heading::Towards(other.tank.x - me.x, other.tank.y - me.y);
    struct Way {
        int order;
        Course course;
    };
    std::array<Way, heading::kCount + 1> ways{};
    for (int i = -1; i < heading::kCount; ++i) {
        const Course way = i < 0 ? Course{facing, false} : Course{i, true};
        int order = 4 * std::abs(heading::TurnsBetween(planned.heading, way.heading));
        // Standing still, or driving into a block, which comes to the same.
        const float angle = heading::AngleOf(way.heading);
        const DriveStep step = me.StepFor(angle);
        if (!way.drive || !ground_.Fits(me.image, me.x + step.dx, me.y + step.dy, angle)) order += 12;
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
        const int hit = FirstHit(arena, me, way.course, frame, budget);
        if (hit < 0) {
            best = way.course;
            break;
        }
        if (hit > best_hit) {
            best_hit = hit;
            best = way.course;
        }
    }
    dodging_ = true;
    dodge_ = best;
    dodge_until_ = frame + kDodgeFrames;
    left_way = true;
    return KeysTowards(me.angle, best.heading, best.drive);
}

}  // namespace computer
