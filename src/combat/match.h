// One match: the arena, the two tanks and the explosion they show, and the frame that plays it.
#pragma once

#include "arena/arena.h"
#include "combat/tank.h"
#include "platform/image.h"

// The state of a match in play. The flow starts one per chosen arena and plays it a frame
// at a time; whatever must act between frames (a key check, a player of its own, a sound
// that answers what changed) stands around PlayFrame, or between Update and Draw.
struct TMatch {
    TArenaRef arena;
    TTankRef green;  // the left player, starting at (100, 300)
    TTankRef red;    // the right player, starting at (700, 300)
    platform::ImageRef explosion;

    // Both tanks at their starts with their images, on `arena`, showing `explosion` when hit.
    static TMatch Create(const TArenaRef& arena, const platform::ImageRef& explosion);

    // The updates of one frame: each tank that is not exploding, green first, against the
    // other. Returns true when a tank has no lives left: the match is over.
    bool Update();
    // The picture of one frame: the arena, then green, then red; presents it and clears the
    // surface for the next.
    void Draw();
    // One frame: Update, then Draw unless the match is over, so the last hit never shows
    // its explosion. Returns true when the match is over.
    bool PlayFrame();
};
