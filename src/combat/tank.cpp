#include "combat/tank.h"

#include <algorithm>
#include <cassert>

#include "combat/heading.h"

#include "platform/clock.h"
#include "platform/display.h"

namespace {

// Life icons stand in a row along the top edge, growing inwards from each player's side.
constexpr int kIconTop = 4;
constexpr int kIconPitch = 18;
constexpr int kLeftIconBase = 25;
constexpr int kRightIconBase = 757;

bool HeadingIs(float angle, float a, float b, float c) {
    return angle == a || angle == b || angle == c;
}

bool MeetsBlock(const TTank& tank, int x, int y, const TArena& arena, const TBlock& block) {
    return platform::images_overlap_transformed(tank.image, x, y, 0, tank.angle, 1.0f, 1.0f,
                                                arena.block_image, block.x, block.y,
                                                block.frame, 0.0f, 1.0f, 1.0f) != 0;
}

// One solid block's two probes, a drive step ahead along each axis. The horizontal probe
// stops a tank heading towards the block. The vertical probe puts the tank back to where it
// stood before its last drive step, and stops it when from there it still heads towards
// the block. Returns whether the vertical probe put the tank back.
bool ProbeBlock(TTank& tank, const TArena& arena, const TBlock& block, bool& blocked) {
    if (MeetsBlock(tank, tank.x + tank.dx, tank.y, arena, block)) {
        if (tank.x < block.x && HeadingIs(tank.angle, 45.0f, 90.0f, 135.0f)) blocked = true;
        if (tank.x > block.x && HeadingIs(tank.angle, 225.0f, 270.0f, 315.0f)) blocked = true;
    }
    if (!MeetsBlock(tank, tank.x, tank.y + tank.dy, arena, block)) return false;
    tank.x = tank.prev_x;
    tank.y = tank.prev_y;
    if (tank.y > block.y && HeadingIs(tank.angle, 315.0f, 0.0f, 45.0f)) blocked = true;
    if (tank.y < block.y && HeadingIs(tank.angle, 135.0f, 180.0f, 225.0f)) blocked = true;
    return true;
}

// The tank, one drive step ahead of where it stands and turned to its heading, against the
// enemy's bullet, whatever that bullet's expired flag. A hit takes one life, starts the
// explosion and ends both bullets.
void TestHit(TTank& tank, TTank& enemy, int now) {
    if (!enemy.bullet || tank.exploding != 0 || !tank.MeetsShot(*enemy.bullet)) return;
    tank.exploding = 1;
    tank.hit_time = now;
    tank.lives -= 1;
    enemy.bullet->expired = 1;
    if (tank.bullet) tank.bullet->expired = 1;
}

// Where the corner of a block must lie for the block to meet a probe: the tank's picture a
// step ahead along either axis, from where it stands or from where a put-back sets it.
platform::PixelBox CornersNearProbes(const TTank& tank, const TArena& arena) {
    if (!tank.image || !arena.block_image) return {};
    const platform::PixelBox reach = platform::frame_box(*tank.image, 0, 0, tank.angle, 1.0f, 1.0f);
    const platform::PixelBox block = platform::frame_box(*arena.block_image, 0, 0, 0.0f, 1.0f, 1.0f);
    const int left = std::min(tank.x, tank.prev_x) + std::min(tank.dx, 0) + reach.left;
    const int right = std::max(tank.x, tank.prev_x) + std::max(tank.dx, 0) + reach.right;
    const int top = std::min(tank.y, tank.prev_y) + std::min(tank.dy, 0) + reach.top;
    const int bottom = std::max(tank.y, tank.prev_y) + std::max(tank.dy, 0) + reach.bottom;
    return {left - block.right, top - block.bottom, right - block.left, bottom - block.top};
}

// The game's rule: for each solid block in list order, both probes, then the enemy's bullet
// against the tank where it then stands. A block away from the probes changes nothing, and
// the hit test repeats its answer until a put-back moves the tank; so the first solid block
// and the blocks near the probes, in list order, do all that the rule does. An arena
// without solid blocks makes no hit test at all. Returns whether a probe stopped the tank.
bool ProbeSolidBlocks(TTank& tank, const TArena& arena, TTank& enemy, int now) {
    const TBlock* first = arena.FirstSolidBlock();
    if (!first) return false;
    bool blocked = false;
    ProbeBlock(tank, arena, *first, blocked);
    TestHit(tank, enemy, now);
    const platform::PixelBox near = CornersNearProbes(tank, arena);
    arena.ForEachSolidBlockIn(near.left, near.top, near.right, near.bottom, [&](const TBlock& block) {
        if (&block != first && ProbeBlock(tank, arena, block, blocked)) TestHit(tank, enemy, now);
    });
    return blocked;
}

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
    return tank;
}

const TBlock* TTank::SolidBlockUnder(const TArena& arena) const {
    for (const TBlock& block : arena.blocks) {
        if (block.frame == TArena::kSolidFrame && MeetsBlock(*this, x, y, arena, block)) return &block;
    }
    return nullptr;
}

DriveStep TTank::StepFor(float heading_angle) const {
    const heading::Unit unit = heading::kUnits[heading::Of(heading_angle)];
    return DriveStep{unit.x * speed, unit.y * speed};
}

void TTank::Update(TArena& arena, TTank& enemy, const TankInput& input, int now) {
    Play(arena, enemy, input, now, nullptr);
}

bool TTank::Rehearse(TArena& arena, TTank& enemy, const TankInput& input, int now,
                     const platform::ImageRef& shot_image) {
    return Play(arena, enemy, input, now, &shot_image);
}

void TTank::MoveShot(TArena& arena, int now) {
    if (!bullet) return;
    bullet->Update(arena, now);
    if (bullet->expired) bullet = nullptr;
}

bool TTank::MeetsShot(const TBullet& shot) const {
    return platform::images_overlap_transformed(image, x + dx, y + dy, 0, angle, 1.0f, 1.0f, shot.image,
                                                shot.x, shot.y, 0, 0.0f, 1.0f, 1.0f) != 0;
}

bool TTank::Play(TArena& arena, TTank& enemy, const TankInput& input, int now,
                 const platform::ImageRef* shot_image) {
    MoveShot(arena, now);

    const bool blocked = ProbeSolidBlocks(*this, arena, enemy, now);

    if (input.turn_left) {
        angle -= 45.0f;
        if (angle < 0.0f) angle = 315.0f;
    }
    if (input.turn_right) {
        angle += 45.0f;
        if (angle == 360.0f) angle = 0.0f;
    }
    bool moved = false;
    if (input.forward && !blocked) {
        moved = true;
        const DriveStep step = StepFor(angle);
        dx = step.dx;
        dy = step.dy;
        prev_x = x;
        prev_y = y;
        x += dx;
        y += dy;
    }
    // Firing needs a drive step in this update, so a new bullet flies along the heading.
    if (input.fire && !bullet && moved) {
        bullet = shot_image ? TBullet::Create(x, y, 2 * dx, 2 * dy, *shot_image, now)
                            : TBullet::Create(x, y, 2 * dx, 2 * dy, bullet_image_path, now);
    }
    return moved;
}

void TTank::EndExplosion(int now) {
    if (exploding && platform::elapsed_ms(now, hit_time) >= kExplosionMs) exploding = 0;
}

void TTank::Draw(const platform::ImageRef& explosion_image) {
    Draw(explosion_image, platform::millisecond_clock());
}

void TTank::Draw(const platform::ImageRef& explosion_image, int now) {
    if (bullet) bullet->Draw();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    EndExplosion(now);
    if (exploding) {
        platform::draw_image(explosion_image, fx, fy, 0);
    } else {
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

std::uint8_t TankInput::Bits() const {
    return static_cast<std::uint8_t>((turn_left ? 1 : 0) | (turn_right ? 2 : 0) | (forward ? 4 : 0) |
                                     (fire ? 8 : 0));
}

TankInput TankInput::FromBits(std::uint8_t bits) {
    TankInput input;
    input.turn_left = (bits & 1) != 0;
    input.turn_right = (bits & 2) != 0;
    input.forward = (bits & 4) != 0;
    input.fire = (bits & 8) != 0;
    return input;
}
