// What the combat tests share: a fresh headless process with the images registered and
// the display open (key presses count only from then on), arenas laid from map text, and
// the real overlap test to state where a picture meets a block.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/bullet.h"
#include "combat/tank.h"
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

// Whether the tank's picture, at (x, y) turned to its heading, meets the solid block.
inline bool TankMeets(const TTank& tank, int x, int y, const TArena& arena, const TBlock& block) {
    return platform::images_overlap_transformed(tank.image, x, y, 0, tank.angle, 1, 1,
                                                arena.block_image, block.x, block.y,
                                                block.frame, 0, 1, 1) != 0;
}

inline bool BulletMeets(const TBullet& bullet, int x, int y, const TArena& arena,
                        const TBlock& block) {
    return platform::images_overlap(bullet.image, x, y, 0, arena.block_image, block.x,
                                    block.y, block.frame) != 0;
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
};

}  // namespace combat_test
