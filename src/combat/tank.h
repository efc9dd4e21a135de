// One player's tank: turns in 45-degree steps, drives, stops at solid blocks, fires, is hit.
#pragma once

#include <memory>
#include <string>

#include "arena/arena.h"
#include "combat/bullet.h"
#include "combat/frame_input.h"
#include "platform/image.h"

// One drive step: pixels along each axis.
struct DriveStep {
    int dx;
    int dy;
};

class TTank;
using TTankRef = std::shared_ptr<TTank>;

class TTank {
public:
    static constexpr int kStartLives = 5;
    static constexpr int kExplosionMs = 2000;

    int x = 0;  // the image's centre, screen pixels
    int y = 0;
    int prev_x = 0;  // position before the last drive step
    int prev_y = 0;
    float angle = 0.0f;  // heading, degrees: 0 up, growing clockwise, a multiple of 45
    int is_left = 1;     // 1 the left (green) player, 0 the right (red) one
    platform::ImageRef image;
    platform::ImageRef icon;
    int lives = kStartLives;
    int dx = 0;  // the last drive step
    int dy = 0;
    int hit_time = 0;  // millisecond_clock at the last hit
    int exploding = 0;
    TBulletRef bullet;
    std::string bullet_image_path;
    int speed = 2;  // pixels per drive step along each moving axis

    virtual ~TTank() = default;

    // Draws the own bullet, then the tank turned to its heading (or its explosion for two
    // seconds after a hit), then one life icon per remaining life. `now` is the frame's
    // clock reading; the first draw two seconds after the hit ends the explosion.
    virtual void Draw(const platform::ImageRef& explosion_image, int now);
    // One frame: the own bullet, the solid blocks and the enemy's bullet, turning,
    // driving and firing, with the player's keys `input` and the frame's clock reading.
    virtual void Update(TArena& arena, TTank& enemy, const TankInput& input, int now);
    void Draw(const platform::ImageRef& explosion_image);
    // What Draw does to the state: the explosion ends at the first draw two seconds or more
    // after the hit. A frame played without drawing calls it where the draw would be.
    void EndExplosion(int now);

    // The first solid block, in list order, that the tank's picture meets where it stands,
    // turned to its heading; null when none does. At a match's start such a block covers
    // the tank's start, and every update would put the tank back there for good.
    const TBlock* SolidBlockUnder(const TArena& arena) const;

    // Update played on a copy to look ahead (the computer player's forecasts): the same
    // rules, except that a shot shows `shot_image` instead of decoding its picture anew.
    // Returns whether the tank made a drive step (and so could fire).
    bool Rehearse(TArena& arena, TTank& enemy, const TankInput& input, int now,
                  const platform::ImageRef& shot_image);

    // The first step of an update: the own bullet moves, and is dropped once expired.
    void MoveShot(TArena& arena, int now);
    // The hit test of an update against the enemy's bullet `shot`: whether it meets this
    // tank one drive step ahead of where it stands, turned to its heading, whatever the
    // shot's expired flag. The update makes it only while the tank is not exploding, after
    // each probe that may have moved the tank, and only in an arena with a solid block.
    bool MeetsShot(const TBullet& shot) const;

    // The drive step this tank makes at `heading_angle` (0, 45, ..., 315).
    DriveStep StepFor(float heading_angle) const;

    static TTankRef Create(int x, int y, const std::string& image_path,
                           const std::string& icon_path, const std::string& bullet_image_path,
                           int is_left);

private:
    // The one update, with the picture a shot takes when one is given.
    bool Play(TArena& arena, TTank& enemy, const TankInput& input, int now,
              const platform::ImageRef* shot_image);
};
