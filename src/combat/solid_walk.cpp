#include "combat/solid_walk.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "combat/bullet.h"
#include "combat/tank.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace combat {

namespace {

BlockWalk g_walk = BlockWalk::indexed;

// A rectangle of screen pixels, edges included.
struct Box {
    int left;
    int top;
    int right;
    int bottom;
};

// Every screen pixel a frame of `image` can cover when placed at (x, y) turned by
// `rotation` and scaled about its handle, with a pixel to spare on each side so that no
// rounding of the pixel rule can reach past it. Both turning senses are taken, so the box
// does not depend on which way the renderer counts a positive angle.
Box ReachFromHandle(const platform::Image& image, float rotation, float scale_x, float scale_y) {
    const double radians = static_cast<double>(rotation) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double u[2] = {-image.handle_x * static_cast<double>(scale_x),
                         (image.width - static_cast<double>(image.handle_x)) * static_cast<double>(scale_x)};
    const double v[2] = {-image.handle_y * static_cast<double>(scale_y),
                         (image.height - static_cast<double>(image.handle_y)) * static_cast<double>(scale_y)};
    double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
    bool first = true;
    for (const double uu : u) {
        for (const double vv : v) {
            for (const double sense : {1.0, -1.0}) {
                const double px = uu * c - sense * vv * s;
                const double py = sense * uu * s + vv * c;
                if (first) {
                    min_x = max_x = px;
                    min_y = max_y = py;
                    first = false;
                }
                min_x = std::min(min_x, px);
                max_x = std::max(max_x, px);
                min_y = std::min(min_y, py);
                max_y = std::max(max_y, py);
            }
        }
    }
    return Box{static_cast<int>(std::floor(min_x)) - 1, static_cast<int>(std::floor(min_y)) - 1,
               static_cast<int>(std::ceil(max_x)) + 1, static_cast<int>(std::ceil(max_y)) + 1};
}

// The sine and cosine cost more than the rest of a quiet update, and a tank asks with the
// same picture and heading several times an update: keep the last few answers.
Box Reach(const platform::Image& image, int x, int y, float rotation, float scale_x,
          float scale_y) {
    struct Entry {
        int width, height;
        float handle_x, handle_y, rotation, scale_x, scale_y;
        Box box;
    };
    thread_local Entry cache[4];
    thread_local int next = 0;
    thread_local int filled = 0;
    for (int i = 0; i < filled; ++i) {
        const Entry& e = cache[i];
        if (e.width == image.width && e.height == image.height && e.handle_x == image.handle_x &&
            e.handle_y == image.handle_y && e.rotation == rotation && e.scale_x == scale_x &&
            e.scale_y == scale_y) {
            return Box{e.box.left + x, e.box.top + y, e.box.right + x, e.box.bottom + y};
        }
    }
    const Box box = ReachFromHandle(image, rotation, scale_x, scale_y);
    cache[next] = Entry{image.width, image.height, image.handle_x, image.handle_y, rotation, scale_x, scale_y, box};
    next = (next + 1) % 4;
    if (filled < 4) ++filled;
    return Box{box.left + x, box.top + y, box.right + x, box.bottom + y};
}

Box Grow(Box box, int by_x, int by_y) {
    return Box{box.left - by_x, box.top - by_y, box.right + by_x, box.bottom + by_y};
}

// The solid blocks, in list order, whose picture can meet a probe that covers `probe`.
// A block is placed unturned with its handle at its (x, y); `block_reach` is where its
// pixels can fall relative to that point.
void SolidBlocksNear(const SolidIndex& index, const Box& block_reach, const Box& probe,
                     std::vector<int>& out) {
    index.Query(probe.left - block_reach.right, probe.top - block_reach.bottom,
                probe.right - block_reach.left, probe.bottom - block_reach.top, out);
}

bool HeadingIs(float angle, float a, float b, float c) {
    return angle == a || angle == b || angle == c;
}

// The horizontal probe found the block: only a tank heading towards it is stopped.
void BlockHorizontally(const TTank& tank, const TBlock& block, bool& blocked) {
    if (tank.x < block.x && HeadingIs(tank.angle, 45.0f, 90.0f, 135.0f)) blocked = true;
    if (tank.x > block.x && HeadingIs(tank.angle, 225.0f, 270.0f, 315.0f)) blocked = true;
}

// The vertical probe found the block: the tank goes back to where it stood before its
// last drive step, and is stopped when, from there, it still heads towards the block.
void BlockVertically(TTank& tank, const TBlock& block, bool& blocked) {
    tank.x = tank.prev_x;
    tank.y = tank.prev_y;
    if (tank.y > block.y && HeadingIs(tank.angle, 315.0f, 0.0f, 45.0f)) blocked = true;
    if (tank.y < block.y && HeadingIs(tank.angle, 135.0f, 180.0f, 225.0f)) blocked = true;
}

bool TankMeetsBlock(const TTank& tank, int x, int y, const TArena& arena, const TBlock& block) {
    return platform::images_overlap_transformed(tank.image, x, y, 0, tank.angle, 1.0f, 1.0f,
                                                arena.block_image, block.x, block.y,
                                                block.frame, 0.0f, 1.0f, 1.0f) != 0;
}

// The tank, one drive step ahead of (x, y) and turned to its heading, against the enemy's
// bullet, whatever that bullet's expired flag. A hit takes one life and ends both bullets.
void TestHitAt(TTank& tank, int x, int y, TTank& enemy) {
    if (!enemy.bullet || tank.exploding != 0) return;
    const TBullet& shot = *enemy.bullet;
    if (platform::images_overlap_transformed(tank.image, x + tank.dx, y + tank.dy, 0,
                                             tank.angle, 1.0f, 1.0f, shot.image, shot.x,
                                             shot.y, 0, 0.0f, 1.0f, 1.0f) == 0) {
        return;
    }
    tank.exploding = 1;
    tank.hit_time = platform::millisecond_clock();
    tank.lives -= 1;
    enemy.bullet->expired = 1;
    if (tank.bullet) tank.bullet->expired = 1;
}

bool Drawable(const platform::ImageRef& image) {
    return image && image->frame_count() > 0;
}

std::vector<int>& Scratch() {
    thread_local std::vector<int> candidates;
    return candidates;
}

// One block's two probes, a step ahead along each axis: each that meets it turns that
// axis round, the second probe already seeing the first one's turn.
void BounceOffBlock(TBullet& bullet, const TArena& arena, const TBlock& block) {
    if (platform::images_overlap(bullet.image, bullet.x + bullet.dx, bullet.y, 0,
                                 arena.block_image, block.x, block.y, block.frame)) {
        bullet.dx = -bullet.dx;
    }
    if (platform::images_overlap(bullet.image, bullet.x, bullet.y + bullet.dy, 0,
                                 arena.block_image, block.x, block.y, block.frame)) {
        bullet.dy = -bullet.dy;
    }
}

}  // namespace

void set_block_walk(BlockWalk walk) { g_walk = walk; }
BlockWalk block_walk() { return g_walk; }

bool WalkSolidBlocksPlain(TTank& tank, const TArena& arena, TTank& enemy) {
    bool blocked = false;
    for (const TBlock& block : arena.blocks) {
        if (block.frame != TArena::kSolidFrame) continue;
        if (TankMeetsBlock(tank, tank.x + tank.dx, tank.y, arena, block)) {
            BlockHorizontally(tank, block, blocked);
        }
        if (TankMeetsBlock(tank, tank.x, tank.y + tank.dy, arena, block)) {
            BlockVertically(tank, block, blocked);
        }
        TestHitAt(tank, tank.x, tank.y, enemy);
    }
    return blocked;
}

// In the plain walk the tank stands at its position P0 until the first solid block whose
// vertical probe meets it; that block puts it back to P1 = (prev_x, prev_y), and every
// later block sees P1 (putting it back again changes nothing). So the walk splits in two:
// the blocks up to that first one, probed at P0, and the blocks after it, probed at P1.
// Only blocks near a probe can meet it, and the hit test depends on the position alone,
// so it is made once for each position the plain walk would have made it at.
bool WalkSolidBlocksIndexed(TTank& tank, TArena& arena, TTank& enemy) {
    SolidIndex& index = arena.solid_index;
    if (!index.BuiltFrom(arena.blocks)) index.Build(arena.blocks);
    if (index.solid_count() == 0) return false;
    if (!Drawable(tank.image) || !Drawable(arena.block_image)) {
        return WalkSolidBlocksPlain(tank, arena, enemy);
    }
    const Box block_reach = Reach(*arena.block_image, 0, 0, 0.0f, 1.0f, 1.0f);
    std::vector<int>& near = Scratch();
    const auto& blocks = arena.blocks;
    bool blocked = false;

    // The first block whose vertical probe meets the tank where it stands.
    const int x0 = tank.x;
    const int y0 = tank.y;
    int first_back = -1;
    SolidBlocksNear(index, block_reach, Reach(*tank.image, x0, y0 + tank.dy, tank.angle, 1, 1),
                    near);
    for (const int i : near) {
        if (TankMeetsBlock(tank, x0, y0 + tank.dy, arena, blocks[i])) {
            first_back = i;
            break;
        }
    }

    // Horizontal probes at P0, up to and including that block.
    SolidBlocksNear(index, block_reach, Reach(*tank.image, x0 + tank.dx, y0, tank.angle, 1, 1),
                    near);
    for (const int i : near) {
        if (first_back >= 0 && i > first_back) break;
        if (TankMeetsBlock(tank, x0 + tank.dx, y0, arena, blocks[i])) {
            BlockHorizontally(tank, blocks[i], blocked);
        }
    }

    if (first_back >= 0) {
        BlockVertically(tank, blocks[first_back], blocked);
        const int x1 = tank.x;
        const int y1 = tank.y;
        // Both probes of the later blocks at P1, by axis: neither moves the tank again.
        SolidBlocksNear(index, block_reach,
                        Reach(*tank.image, x1 + tank.dx, y1, tank.angle, 1, 1), near);
        for (const int i : near) {
            if (i > first_back && TankMeetsBlock(tank, x1 + tank.dx, y1, arena, blocks[i])) {
                BlockHorizontally(tank, blocks[i], blocked);
            }
        }
        SolidBlocksNear(index, block_reach,
                        Reach(*tank.image, x1, y1 + tank.dy, tank.angle, 1, 1), near);
        for (const int i : near) {
            if (i > first_back && TankMeetsBlock(tank, x1, y1 + tank.dy, arena, blocks[i])) {
                BlockVertically(tank, blocks[i], blocked);
            }
        }
    }

    // The plain walk tests at P0 after each solid block before the first put-back one,
    // and at P1 after that block and every later one.
    if (first_back < 0 || first_back > index.first_solid()) TestHitAt(tank, x0, y0, enemy);
    if (first_back >= 0) TestHitAt(tank, tank.x, tank.y, enemy);
    return blocked;
}

void BounceOffSolidBlocksPlain(TBullet& bullet, const TArena& arena) {
    for (const TBlock& block : arena.blocks) {
        if (block.frame != TArena::kSolidFrame) continue;
        BounceOffBlock(bullet, arena, block);
    }
}

// A probe only ever looks one step either way along each axis, so the blocks that can flip
// a sign all lie near the bullet; walking just those, in list order, flips the signs in
// the same sequence as the plain walk.
void BounceOffSolidBlocksIndexed(TBullet& bullet, TArena& arena) {
    SolidIndex& index = arena.solid_index;
    if (!index.BuiltFrom(arena.blocks)) index.Build(arena.blocks);
    if (index.solid_count() == 0) return;
    // images_overlap places both pictures under the draw rotation and scale in force; the
    // game keeps them at 0 and 1 while it updates, and the reach below assumes so.
    const platform::DrawState& state = platform::draw_state();
    if (state.rotation != 0.0f || state.scale_x != 1.0f || state.scale_y != 1.0f ||
        !Drawable(bullet.image) || !Drawable(arena.block_image)) {
        BounceOffSolidBlocksPlain(bullet, arena);
        return;
    }
    const Box block_reach = Reach(*arena.block_image, 0, 0, 0.0f, 1.0f, 1.0f);
    const Box probe = Grow(Reach(*bullet.image, bullet.x, bullet.y, 0.0f, 1.0f, 1.0f),
                           std::abs(bullet.dx), std::abs(bullet.dy));
    std::vector<int>& near = Scratch();
    SolidBlocksNear(index, block_reach, probe, near);
    for (const int i : near) BounceOffBlock(bullet, arena, arena.blocks[i]);
}

}  // namespace combat
