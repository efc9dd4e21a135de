/*
 * Plays copies of bullets forward with TBullet::Update, either testing a tank's mark before each
 * move or noting where the bullet stands in each frame.
 */
#include "computer/shots.h"

namespace computer {

bool Mark::Meets(const platform::ImageRef& bullet_image, int bullet_x, int bullet_y) const {
    return platform::images_overlap_transformed(image, x, y, 0, angle, 1.0f, 1.0f, bullet_image,
                                                bullet_x, bullet_y, 0, 0.0f, 1.0f, 1.0f) != 0;
}

int MovesToHit(TArena& arena, TBullet shot, const Mark& mark, int hittable_from, int frames,
               int& moves) {
    // The test comes before the move, so a hit found before move 3 returns 3, and `moves` has
    // grown by exactly the 3 updates played.
    for (int move = 0; move < frames; ++move) {
        if (move >= hittable_from && mark.Meets(shot.image, shot.x, shot.y)) return move;
        // The copy is aged by the frozen clock: its life is counted by `frames` instead.
        shot.Update(arena);
        ++moves;
    }
    return -1;
}

std::vector<Spot> BulletPath(TArena& arena, TBullet bullet, int frozen_frames, int frames) {
    std::vector<Spot> path;
    path.reserve(static_cast<std::size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        // For the first frozen_frames elements the bullet is not moved: with frozen_frames 2 and
        // frames 4, elements 0 and 1 are its starting place, 2 is after one update and 3 after
        // two.
        if (k >= frozen_frames) bullet.Update(arena);
        path.push_back(Spot{bullet.x, bullet.y});
    }
    return path;
}

}  // namespace computer
