// The computer player's look ahead: shots and bullets played forward with the game's own
// bullet code, on copies, against the place where a tank's hit test would meet them. Used
// by the computer player only.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "combat/bullet.h"
#include "computer/ground.h"
#include "platform/image.h"

namespace computer {

// A tank as its hit test sees it: its picture turned to its heading, one drive step (its
// last one) ahead of where it stands.
struct Mark {
    platform::ImageRef image;
    int x = 0;
    int y = 0;
    float angle = 0.0f;

    // The hit test's overlap of the tank with a bullet's picture at (x, y).
    bool Meets(const platform::ImageRef& bullet_image, int bullet_x, int bullet_y) const;
};

// Plays `shot` forward on a copy with TBullet::Update: before each of up to `frames` moves
// the mark is tested against it, as the tank that may be hit updates before the shooter
// moves its bullet. Tests before move number `hittable_from` do not count (the tank is
// still exploding then). Returns how many moves the bullet made before it hit, or -1; adds
// the moves played to `moves`.
int MovesToHit(TArena& arena, TBullet shot, const Mark& mark, int hittable_from, int frames,
               int& moves);

// Where `bullet` will be in each of the next `frames` frames, as the other tank's hit test
// meets it: element k is its place in frame k from now, after its owner's update of that
// frame. A bullet whose owner is exploding stands still for `frozen_frames` first.
std::vector<Spot> BulletPath(TArena& arena, TBullet bullet, int frozen_frames, int frames);

}  // namespace computer
