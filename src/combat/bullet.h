// A tank's shot: flies straight at twice a tank's step, bounces off solid blocks, expires.
#pragma once

#include <memory>
#include <string>

#include "arena/arena.h"
#include "platform/image.h"

class TBullet;
using TBulletRef = std::shared_ptr<TBullet>;

class TBullet {
public:
    static constexpr int kLifeMs = 4500;

    int x = 0;           // the image's centre, screen pixels
    int y = 0;
    int birth_time = 0;  // millisecond_clock when fired
    int dx = 0;          // pixels per update
    int dy = 0;
    int expired = 0;     // 1 once the owner is to drop it
    platform::ImageRef image;

    virtual ~TBullet() = default;

    virtual void Draw();
    // Bounces off the arena's solid blocks, ages by the clock reading `now`, then moves one
    // step. Without `now`, the millisecond clock.
    virtual void Update(TArena& arena, int now);
    void Update(TArena& arena);

    // A bullet at (x, y) with velocity (dx, dy), born at clock reading `now` (without it,
    // the millisecond clock); its image is loaded anew from image_path.
    static TBulletRef Create(int x, int y, int dx, int dy, const std::string& image_path, int now);
    static TBulletRef Create(int x, int y, int dx, int dy, const std::string& image_path);
    // The same with a picture already loaded and centred, shared with whoever holds it.
    static TBulletRef Create(int x, int y, int dx, int dy, const platform::ImageRef& image, int now);
};
