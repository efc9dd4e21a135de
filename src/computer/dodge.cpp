#include "computer/dodge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace computer {

namespace {

// A tank's picture and a bullet's together reach this far from the tank's centre, whatever
// the heading, with a drive step to spare.
constexpr int kReach = 48;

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

}  // namespace computer
