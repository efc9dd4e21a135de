// What the combat tests share: a fresh headless process with the images registered and
// the display open (key presses count only from then on), arenas laid from map text, and
// the pixel rule written out to state where a picture meets a block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/bullet.h"
#include "combat/tank.h"
#include "controls/controls.h"
#include "platform/display.h"
#include "platform/clock.h"
#include "platform/headless_control.h"
#include "platform/image.h"
#include "platform/keyboard.h"

namespace combat_test {

inline const char* kGreenTank = "incbin::green.png";
inline const char* kRedTank = "incbin::red.png";
inline const char* kGreenIcon = "incbin::s_green.png";
inline const char* kRedIcon = "incbin::s_red.png";
inline const char* kGreenBullet = "incbin::g_bullet.png";
inline const char* kRedBullet = "incbin::r_bullet.png";

// The map text that lays these blocks, each on its own cell and in list order, every cell
// between them and before them empty ground ('0').
inline std::string MapText(const std::vector<TBlock>& blocks) {
    std::string cells;
    for (const TBlock& block : blocks) {
        const bool on_a_cell = block.x % TArena::kCellSize == 0 && block.y % TArena::kCellSize == 0 &&
                               block.x >= 0 && block.x < TArena::kRowWrap && block.y >= 0 &&
                               block.frame >= -1 && block.frame <= 8;
        const std::size_t index = static_cast<std::size_t>(block.y / TArena::kCellSize) * TArena::kRowCells +
                                  static_cast<std::size_t>(block.x / TArena::kCellSize);
        if (!on_a_cell || index < cells.size()) {
            ADD_FAILURE() << "no map lays a block at (" << block.x << ", " << block.y << ") here";
            continue;
        }
        cells.resize(index, '0');
        cells.push_back(static_cast<char>('1' + block.frame));  // frame -1 is '0'

    }
    return cells;
}

// An arena laid from the map text of these blocks, with the game's block image.
inline TArenaRef MakeArena(const std::vector<TBlock>& blocks) {
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(MapText(blocks));
    return arena;
}

// A wall of solid blocks across the display: the column at x, the row at y.
inline std::vector<TBlock> Column(int x) {
    std::vector<TBlock> blocks;
    for (int y = 0; y < 600; y += 25) blocks.push_back({x, y, 0});
    return blocks;
}

inline std::vector<TBlock> Row(int y) {
    std::vector<TBlock> blocks;
    for (int x = 0; x < 800; x += 25) blocks.push_back({x, y, 0});
    return blocks;
}

// A position, to compare a tank's or a bullet's two coordinates in one check.
struct Pos {
    int x;
    int y;
    bool operator==(const Pos&) const = default;
};

inline TTankRef MakeGreen(int x, int y) {
    return TTank::Create(x, y, kGreenTank, kGreenIcon, kGreenBullet, 1);
}
inline TTankRef MakeRed(int x, int y) {
    return TTank::Create(x, y, kRedTank, kRedIcon, kRedBullet, 0);
}

// Whether a frame of `image`, its handle at (x, y) and turned `angle` degrees clockwise,
// meets the block: the pixel rule as the game states it, written out plainly here rather
// than asked of the game's overlap tests, so that a fault there cannot pass on both sides.
// A screen pixel is covered when its centre, carried back into the frame, lies inside it and
// the frame's alpha sampled bilinearly there (texel centres at i + 0.5, clamped to the
// edge) is at least half; the block, unturned at a whole pixel, covers its opaque pixels.
inline bool FrameMeetsBlock(const platform::Image& image, int x, int y, float angle, const TArena& arena,
                            const TBlock& block) {
    const platform::Image& cells = *arena.block_image;
    if (block.frame < 0 || block.frame >= cells.frame_count()) return false;  // no picture, nothing met
    const double half_diagonal = std::hypot(image.width, image.height) / 2 + 1;
    if (std::abs(block.x + 12.5 - x) > half_diagonal + 13 || std::abs(block.y + 12.5 - y) > half_diagonal + 13) {
        return false;
    }
    // Quarter turns exactly; 45 degrees as the square root of a half.
    const int eighths = static_cast<int>(angle) / 45;
    const double r = std::sqrt(0.5);
    const double kCos[8] = {1, r, 0, -r, -1, -r, 0, r};
    const double kSin[8] = {0, r, 1, r, 0, -r, -1, -r};
    const double c = kCos[eighths], s = kSin[eighths];
    const std::vector<std::uint8_t>& tank = image.frames[0];
    auto alpha = [&](int i, int j) {
        i = std::clamp(i, 0, image.width - 1);
        j = std::clamp(j, 0, image.height - 1);
        return tank[(static_cast<std::size_t>(j) * image.width + i) * 4 + 3];
    };
    for (int j = 0; j < cells.height; ++j) {
        for (int i = 0; i < cells.width; ++i) {
            if (cells.frames[block.frame][(static_cast<std::size_t>(j) * cells.width + i) * 4 + 3] < 128) continue;
            const double qx = block.x + i + 0.5 - x, qy = block.y + j + 0.5 - y;
            const double fx = qx * c + qy * s + image.handle_x, fy = -qx * s + qy * c + image.handle_y;
            if (fx < 0 || fy < 0 || fx >= image.width || fy >= image.height) continue;
            const double tx = fx - 0.5, ty = fy - 0.5;
            const int i0 = static_cast<int>(std::floor(tx)), j0 = static_cast<int>(std::floor(ty));
            const double ax = tx - i0, ay = ty - j0;
            const double a = (1 - ax) * (1 - ay) * alpha(i0, j0) + ax * (1 - ay) * alpha(i0 + 1, j0) +
                             (1 - ax) * ay * alpha(i0, j0 + 1) + ax * ay * alpha(i0 + 1, j0 + 1);
            if (a >= 127.5) return true;
        }
    }
    return false;
}

// Whether the tank's picture, at (x, y) turned to its heading, meets the solid block.
inline bool TankMeets(const TTank& tank, int x, int y, const TArena& arena, const TBlock& block) {
    return FrameMeetsBlock(*tank.image, x, y, tank.angle, arena, block);
}

// Whether the bullet's picture at (x, y) meets the solid block; bullets are drawn unturned.
inline bool BulletMeets(const TBullet& bullet, int x, int y, const TArena& arena,
                        const TBlock& block) {
    return FrameMeetsBlock(*bullet.image, x, y, 0.0f, arena, block);
}

class CombatTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        register_embedded_images();
        platform::open_display(800, 600, 0, 60, 0);
        platform::headless::set_clock(10000);
    }
    void TearDown() override { platform::headless::reset(); }

    // Holds or lets go of a key before the next update.
    static void Hold(int code) { platform::headless::press_key(code); }
    static void Release(int code) { platform::headless::release_key(code); }
    static void Tap(int code) { platform::headless::tap_key(code); }

    // The keys of `tank`'s player: the default ones of its side.
    static TankKeys KeysOf(const TTank& tank) {
        return tank.is_left ? KeySet::Defaults().green : KeySet::Defaults().red;
    }
    // One update of `tank` with what its player's keys and the pad of its side hold now, at
    // the millisecond clock: as live play reads them.
    static void UpdateFromKeys(TTank& tank, TArena& arena, TTank& enemy) {
        tank.Update(arena, enemy, ReadKeySet(KeysOf(tank)) | ReadPad(tank.is_left ? 0 : 1),
                    platform::millisecond_clock());
    }
};

}  // namespace combat_test
