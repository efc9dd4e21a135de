#include "combat/tank.h"

#include <cassert>

#include "combat/solid_walk.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace {

// The drive step of each heading, by heading / 45, in units of the tank's speed.
constexpr DriveStep kDriveSteps[8] = {
    {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1},
};

// Life icons stand in a row along the top edge, growing inwards from each player's side.
constexpr int kIconTop = 4;
constexpr int kIconPitch = 18;
constexpr int kLeftIconBase = 25;
constexpr int kRightIconBase = 757;

}  // namespace

TTankRef TTank::Create(int x, int y, const std::string& image_path, const std::string& icon_path,
                       const std::string& bullet_image_path, int is_left) {
    auto tank = std::make_shared<TTank>();
    tank->image = platform::load_image(image_path, -1);
    tank->icon = platform::load_image(icon_path, -1);
    tank->bullet_image_path = bullet_image_path;
    platform::center_image_handle(tank->image);
    tank->x = x;
    tank->y = y;
    // A vertical probe that meets a block puts the tank back here. Starting at the start
    // position keeps a tank whose start overlaps a solid block where it was placed,
    // instead of throwing it to the display's corner on its first update.
    tank->prev_x = x;
    tank->prev_y = y;
    tank->is_left = is_left;
    tank->AssignKeys();
    return tank;
}

void TTank::AssignKeys() {
    if (is_left) {
        key_left = 'Z';
        key_right = 'X';
        key_forward = 'Q';
        key_fire = 'A';
    } else {
        key_left = platform::key::period;
        key_right = platform::key::slash;
        key_forward = platform::key::right_bracket;
        key_fire = platform::key::apostrophe;
    }
}

DriveStep TTank::StepFor(float heading) const {
    const int index = static_cast<int>(heading) / 45;
    assert(index >= 0 && index < 8 && static_cast<float>(index * 45) == heading);
    return DriveStep{kDriveSteps[index].dx * speed, kDriveSteps[index].dy * speed};
}

void TTank::Update(TArena& arena, TTank& enemy) {
    if (bullet) {
        bullet->Update(arena);
        if (bullet->expired) bullet = nullptr;
    }

    const bool blocked = combat::block_walk() == combat::BlockWalk::plain
                             ? combat::WalkSolidBlocksPlain(*this, arena, enemy)
                             : combat::WalkSolidBlocksIndexed(*this, arena, enemy);

    // All four keys are read on every update, in this order, so a press is used up even
    // when it does nothing: several turn presses between two updates make one step, and a
    // fire press while standing still or with a bullet in flight is lost.
    if (platform::key_hit_count(key_left)) {
        angle -= 45.0f;
        if (angle < 0.0f) angle = 315.0f;
    }
    if (platform::key_hit_count(key_right)) {
        angle += 45.0f;
        if (angle == 360.0f) angle = 0.0f;
    }
    const bool forward = platform::key_is_down(key_forward) != 0;
    bool moved = false;
    if (forward && !blocked) {
        moved = true;
        const DriveStep step = StepFor(angle);
        dx = step.dx;
        dy = step.dy;
        prev_x = x;
        prev_y = y;
        x += dx;
        y += dy;
    }
    const bool fire = platform::key_hit_count(key_fire) != 0;
    // Firing needs a drive step in this update, so a new bullet flies along the heading.
    if (fire && !bullet && moved) {
        bullet = TBullet::Create(x, y, 2 * dx, 2 * dy, bullet_image_path);
    }
}

void TTank::Draw(const platform::ImageRef& explosion_image) {
    if (bullet) bullet->Draw();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (exploding && platform::elapsed_ms(platform::millisecond_clock(), hit_time) < kExplosionMs) {
        platform::draw_image(explosion_image, fx, fy, 0);
    } else {
        exploding = 0;
        platform::set_draw_rotation(angle);
        platform::draw_image(image, fx, fy, 0);
        // The bullets' block probes use the rotation in force; it must be 0 between draws.
        platform::set_draw_rotation(0.0f);
    }
    for (int i = 1; i <= lives; ++i) {
        const int icon_x = is_left ? kIconPitch * i + kLeftIconBase : kRightIconBase - kIconPitch * i;
        platform::draw_image(icon, static_cast<float>(icon_x), static_cast<float>(kIconTop), 0);
    }
}
