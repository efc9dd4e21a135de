// One match: the arena, the two tanks and the explosion they show, and the frame that plays it.
#pragma once

#include <cstdint>
#include <string>

#include "arena/arena.h"
#include "combat/frame_input.h"
#include "combat/tank.h"
#include "platform/image.h"

// The three images of one side, as the tanks of every match load them.
struct TankImages {
    const char* image;
    const char* icon;
    const char* bullet;
};
inline constexpr TankImages kGreenTankImages{"incbin::green.png", "incbin::s_green.png", "incbin::g_bullet.png"};
inline constexpr TankImages kRedTankImages{"incbin::red.png", "incbin::s_red.png", "incbin::r_bullet.png"};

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
    // The same on an arena laid from `map` (a map file's bytes) with the game's block image:
    // the match a replay or the other side of a network match names by its map.
    static TMatch OnMap(const std::string& map, const platform::ImageRef& explosion);

    // The state change of one frame: each tank that is not exploding, green first, against
    // the other, with its half of `input`; then, unless the match is over, the explosions
    // that the frame's picture would end. Returns true when a tank has no lives left: the
    // match is over.
    bool Update(const FrameInput& input);
    // The picture of one frame at clock reading `now`: the arena, then green, then red;
    // presents it and clears the surface for the next.
    void Draw(int now);
    // The same picture, left on the surface unpresented for more to be drawn over it.
    void DrawPicture(int now);
    // One frame: Update, then Draw unless the match is over, so the last hit never shows
    // its explosion. Returns true when the match is over.
    bool PlayFrame(const FrameInput& input);

    // Why the match cannot be played when a solid block covers a tank's start (every update
    // would put that tank back where it stands, so it could neither drive nor fire): "the
    // green tank's start at (100, 300) lies on the solid block in row 13, column 5 (cell 389
    // of the map)". Empty when both starts are clear.
    std::string CoveredStart() const;

    // A match of its own with the same state: tanks and bullets copied, the arena and the
    // images shared (play never changes them). Restoring is assigning the copy back.
    TMatch Clone() const;
    // A hash of everything the rules carry from frame to frame: both tanks and both bullets.
    std::uint64_t StateHash() const;
};
