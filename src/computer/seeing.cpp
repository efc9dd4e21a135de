#include "computer/seeing.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace computer {

namespace {

// The frames an explosion holds a tank: it is hit in one frame's update and updates again
// in the first frame after its two seconds are over.
constexpr int kExplosionFrames = FramesFor(TTank::kExplosionMs) + 1;

// A shot whose place jumps further than a bullet's step between two glimpses is a new one
// (the old one was dropped and another fired in the same update).
constexpr int kShotJump = 12;

}  // namespace

void Eyes::Look(const TTank& other, int frame) {
    Glimpse g;
    g.frame = frame;
    g.x = other.x;
    g.y = other.y;
    g.prev_x = other.prev_x;
    g.prev_y = other.prev_y;
    g.dx = other.dx;
    g.dy = other.dy;
    g.angle = other.angle;
    g.exploding = other.exploding != 0;
    if (other.bullet) {
        g.shot = true;
        g.shot_x = other.bullet->x;
        g.shot_y = other.bullet->y;
        g.shot_dx = other.bullet->dx;
        g.shot_dy = other.bullet->dy;
        g.shot_seen = frame;
        if (!seen_.empty() && seen_.back().shot) {
            const Glimpse& last = seen_.back();
            const bool same = std::abs(g.shot_x - last.shot_x) <= kShotJump &&
                              std::abs(g.shot_y - last.shot_y) <= kShotJump;
            if (same) g.shot_seen = last.shot_seen;
        }
    }
    if (g.exploding && (seen_.empty() || !seen_.back().exploding)) explosion_start_ = frame - 1;
    seen_.push_back(g);
    // The glimpse a reaction time ago and the one before it.
    if (static_cast<int>(seen_.size()) > reaction_frames_ + 2) seen_.erase(seen_.begin());
}

int Eyes::ExplosionEnd() const {
    return explosion_start_ < 0 ? -1 : explosion_start_ + kExplosionFrames;
}

std::size_t Eyes::SeenIndex() const {
    const std::size_t late = static_cast<std::size_t>(reaction_frames_);
    return seen_.size() > late ? seen_.size() - 1 - late : 0;
}

const Glimpse& Eyes::Seen() const { return seen_[SeenIndex()]; }

Judgement Eyes::Judge(const TTank& other, const TTank& me, TArena& arena, int frame,
                      const platform::ImageRef& shot_image, bool play_forward, Budget& budget) const {
    const Glimpse& g = Seen();
    Judgement j;
    j.tank = CopyOf(other, false);
    TTank& t = j.tank;
    t.x = g.x;
    t.y = g.y;
    t.prev_x = g.prev_x;
    t.prev_y = g.prev_y;
    t.dx = g.dx;
    t.dy = g.dy;
    t.angle = g.angle;
    t.exploding = g.exploding ? 1 : 0;
    if (g.shot) {
        t.bullet = TBullet::Create(g.shot_x, g.shot_y, g.shot_dx, g.shot_dy, shot_image,
                                   ClockAt(g.shot_seen - 1));
        // An exploding tank's own shot was ended by the hit; it stands until the tank
        // updates again and drops it.
        t.bullet->expired = g.exploding ? 1 : 0;
        j.shot_seen = g.shot_seen;
    }
    // Seen driving: it moved since the glimpse before.
    const std::size_t i = SeenIndex();
    j.driving = i > 0 && !g.exploding && (seen_[i - 1].x != g.x || seen_[i - 1].y != g.y);

    TTank stand_in = CopyOf(me, false);
    const int end = ExplosionEnd();
    for (int f = g.frame; play_forward && f < frame; ++f) {
        // Frame f's update, if the tank made one: held from the frame after its hit until
        // its explosion is over.
        if (end >= 0 && f > explosion_start_ && f < end) continue;
        if (f == end) t.exploding = 0;
        t.Rehearse(arena, stand_in, KeysOf(0, j.driving), ClockAt(f), shot_image);
        budget.Spend(1);
        if (f == explosion_start_) {
            // The hit of that frame: the tank explodes and its shot is ended with it.
            t.exploding = 1;
            if (t.bullet) t.bullet->expired = 1;
        }
    }
    t.exploding = other.exploding;
    if (other.exploding && end >= 0) j.frozen_frames = std::max(0, end - frame);
    return j;
}

}  // namespace computer
