#include "combat/bullet.h"

#include "combat/solid_walk.h"
#include "platform/clock.h"
#include "platform/display.h"

TBulletRef TBullet::Create(int x, int y, int dx, int dy, const std::string& image_path) {
    auto bullet = std::make_shared<TBullet>();
    bullet->x = x;
    bullet->y = y;
    bullet->dx = dx;
    bullet->dy = dy;
    // Every shot decodes its own copy; dropping the bullet frees it and its texture.
    bullet->image = platform::load_image(image_path, -1);
    platform::center_image_handle(bullet->image);
    bullet->birth_time = platform::millisecond_clock();
    return bullet;
}

void TBullet::Update(TArena& arena) {
    if (combat::block_walk() == combat::BlockWalk::plain) {
        combat::BounceOffSolidBlocksPlain(*this, arena);
    } else {
        combat::BounceOffSolidBlocksIndexed(*this, arena);
    }
    // Still live at exactly its age limit; measured as a difference so that the clock's
    // wrap cannot overflow the comparison.
    if (platform::elapsed_ms(platform::millisecond_clock(), birth_time) > kLifeMs) expired = 1;
    // The step is taken in the update that expires it too.
    x += dx;
    y += dy;
}

void TBullet::Draw() {
    platform::draw_image(image, static_cast<float>(x), static_cast<float>(y), 0);
}
