#include "combat/bullet.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/display.h"

TBulletRef TBullet::Create(int x, int y, int dx, int dy, const std::string& image_path) {
    return Create(x, y, dx, dy, image_path, platform::millisecond_clock());
}

TBulletRef TBullet::Create(int x, int y, int dx, int dy, const std::string& image_path, int now) {
    // Every shot decodes its own copy; dropping the bullet frees it and its texture.
    platform::ImageRef image = platform::load_image(image_path, -1);
    platform::center_image_handle(image);
    return Create(x, y, dx, dy, image, now);
}

TBulletRef TBullet::Create(int x, int y, int dx, int dy, const platform::ImageRef& image, int now) {
    auto bullet = std::make_shared<TBullet>();
    bullet->x = x;
    bullet->y = y;
    bullet->dx = dx;
    bullet->dy = dy;
    bullet->image = image;
    bullet->birth_time = now;
    return bullet;
}

namespace {

// One solid block's two probes, a step ahead along each axis: each that meets it turns that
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

// Both probes for each solid block in list order. A probe looks one step either way along
// each axis, so only the blocks whose pictures come within a step of the bullet's can turn
// it; both pictures lie under the draw rotation and scale in force, as images_overlap
// places them.
void BounceOffSolidBlocks(TBullet& bullet, const TArena& arena) {
    if (!bullet.image || !arena.block_image) return;
    const platform::DrawState& state = platform::draw_state();
    const platform::PixelBox reach = platform::frame_box(*bullet.image, bullet.x, bullet.y, state.rotation,
                                                         state.scale_x, state.scale_y);
    const platform::PixelBox block = platform::frame_box(*arena.block_image, 0, 0, state.rotation,
                                                         state.scale_x, state.scale_y);
    const int step_x = std::abs(bullet.dx);
    const int step_y = std::abs(bullet.dy);
    arena.ForEachSolidBlockIn(reach.left - step_x - block.right, reach.top - step_y - block.bottom,
                              reach.right + step_x - block.left, reach.bottom + step_y - block.top,
                              [&](const TBlock& b) { BounceOffBlock(bullet, arena, b); });
}

}  // namespace

void TBullet::Update(TArena& arena) { Update(arena, platform::millisecond_clock()); }

void TBullet::Update(TArena& arena, int now) {
    BounceOffSolidBlocks(*this, arena);
    // Still live at exactly its age limit; measured as a difference so that the clock's
    // wrap cannot overflow the comparison.
    if (platform::elapsed_ms(now, birth_time) > kLifeMs) expired = 1;
    // The step is taken in the update that expires it too.
    x += dx;
    y += dy;
}

void TBullet::Draw() {
    platform::draw_image(image, static_cast<float>(x), static_cast<float>(y), 0);
}
