// The tank's walk over the solid blocks held to the plain rule. The game's walk skips the
// blocks that cannot matter (those away from the probes, after the first); here the rule is
// written out as it reads: every solid block in list order, both probes, then the hit test,
// and the tank's update must agree with it over random arenas, places, headings and bullets.
#include <cstdio>
#include <random>
#include <string>

#include "combat/match.h"
#include "combat_fixture.h"

namespace combat_test {
namespace {

bool HeadingIn(float angle, float a, float b, float c) { return angle == a || angle == b || angle == c; }

bool Overlap(const TTank& tank, int x, int y, const platform::ImageRef& other, int ox, int oy, int frame) {
    return platform::images_overlap_transformed(tank.image, x, y, 0, tank.angle, 1, 1, other, ox, oy, frame, 0, 1,
                                                1) != 0;
}

// A tank's update by the plain rule: the own bullet; each solid block in list order with its
// horizontal probe, its vertical probe (which puts the tank back) and the hit test against
// the enemy's bullet; turning; driving unless blocked; firing while driving. The overlap
// test is the game's own: what is held to the rule here is the walk. Returns how often a
// vertical probe put the tank back.
int PlainUpdate(TTank& t, TArena& arena, TTank& enemy, const TankInput& in, int now) {
    int put_backs = 0;
    if (t.bullet) {
        t.bullet->Update(arena, now);
        if (t.bullet->expired) t.bullet = nullptr;
    }
    bool blocked = false;
    for (const TBlock& b : arena.blocks) {
        if (b.frame != 0) continue;
        if (Overlap(t, t.x + t.dx, t.y, arena.block_image, b.x, b.y, b.frame)) {
            if (t.x < b.x && HeadingIn(t.angle, 45, 90, 135)) blocked = true;
            if (t.x > b.x && HeadingIn(t.angle, 225, 270, 315)) blocked = true;
        }
        if (Overlap(t, t.x, t.y + t.dy, arena.block_image, b.x, b.y, b.frame)) {
            t.x = t.prev_x;
            t.y = t.prev_y;
            ++put_backs;
            if (t.y > b.y && HeadingIn(t.angle, 315, 0, 45)) blocked = true;
            if (t.y < b.y && HeadingIn(t.angle, 135, 180, 225)) blocked = true;
        }
        if (enemy.bullet && t.exploding == 0 &&
            Overlap(t, t.x + t.dx, t.y + t.dy, enemy.bullet->image, enemy.bullet->x, enemy.bullet->y, 0)) {
            t.exploding = 1;
            t.hit_time = now;
            t.lives -= 1;
            enemy.bullet->expired = 1;
            if (t.bullet) t.bullet->expired = 1;
        }
    }
    if (in.turn_left) {
        t.angle -= 45;
        if (t.angle < 0) t.angle = 315;
    }
    if (in.turn_right) {
        t.angle += 45;
        if (t.angle == 360) t.angle = 0;
    }
    // The drive step by heading, 0 up and clockwise, at two pixels an axis.
    static const int kStep[8][2] = {{0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};
    bool moved = false;
    if (in.forward && !blocked) {
        moved = true;
        const int heading = static_cast<int>(t.angle) / 45;
        t.dx = kStep[heading][0];
        t.dy = kStep[heading][1];
        t.prev_x = t.x;
        t.prev_y = t.y;
        t.x += t.dx;
        t.y += t.dy;
    }
    if (in.fire && !t.bullet && moved) t.bullet = TBullet::Create(t.x, t.y, 2 * t.dx, 2 * t.dy, kGreenBullet, now);
    return put_backs;
}

using BlockWalkTest = CombatTest;

// Random arenas of solid blocks and ground, about one cell in five solid; in some the first
// solid block of the list stands right beside the tank, where its vertical probe can put the
// tank back before any other block is looked at. The green tank updates once against a red
// tank whose bullet flies close by; the game's update and the plain rule must leave the same
// match behind.
TEST_F(BlockWalkTest, TheUpdateFollowsThePlainRuleOverRandomArenas) {
    std::mt19937 rng(20261213);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kSteps[9][2] = {{0, 0}, {0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};
    int hits = 0, put_backs = 0, first_beside = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int x = pick(20, 780), y = pick(20, 580);
        std::string cells(768, '0');
        for (char& c : cells) c = pick(0, 4) == 0 ? '1' : "0234"[pick(0, 3)];
        if (round % 3 == 0) {
            // The first solid block beside the tank: nothing solid before it in the list.
            const int col = std::clamp((x + pick(-40, 40)) / 25, 0, 31);
            const int row = std::clamp((y + pick(-40, 40)) / 25, 0, 23);
            const std::size_t first = static_cast<std::size_t>(row) * 32 + col;
            for (std::size_t i = 0; i < first; ++i) {
                if (cells[i] == '1') cells[i] = '0';
            }
            cells[first] = '1';
            ++first_beside;
        }
        auto arena = std::make_shared<TArena>();
        arena->SetImage("incbin::block.png");
        arena->Lay(cells);

        TMatch game;
        game.arena = arena;
        game.green = MakeGreen(x, y);
        game.red = MakeRed(pick(0, 800), pick(0, 600));
        TTank& green = *game.green;
        green.angle = static_cast<float>(45 * pick(0, 7));
        const int* step = kSteps[pick(0, 8)];
        green.dx = step[0];
        green.dy = step[1];
        green.prev_x = x - green.dx;
        green.prev_y = y - green.dy;
        const int now = 10000;
        if (pick(0, 3) != 0) {
            game.red->bullet = TBullet::Create(x + pick(-45, 45), y + pick(-45, 45), 4 * pick(-1, 1), 4 * pick(-1, 1),
                                               kRedBullet, now - pick(0, 4000));
        }
        if (pick(0, 2) == 0) green.bullet = TBullet::Create(pick(0, 800), pick(0, 600), 4, -4, kGreenBullet, now - 100);
        const TankInput input{pick(0, 3) == 0, pick(0, 3) == 0, pick(0, 1) == 1, pick(0, 1) == 1};

        TMatch plain = game.Clone();
        game.green->Update(*arena, *game.red, input, now);
        const bool put_back = PlainUpdate(*plain.green, *arena, *plain.red, input, now) > 0;

        const TTank& a = *game.green;
        const TTank& b = *plain.green;
        ASSERT_EQ((Pos{a.x, a.y}), (Pos{b.x, b.y}));
        ASSERT_EQ((Pos{a.prev_x, a.prev_y}), (Pos{b.prev_x, b.prev_y}));
        ASSERT_EQ(a.angle, b.angle);
        ASSERT_EQ(a.lives, b.lives);
        ASSERT_EQ(game.StateHash(), plain.StateHash()) << "bullets or timers differ";
        hits += a.lives < TTank::kStartLives;
        put_backs += put_back;
    }
    // The rounds reach what the walk must get right.
    std::printf("%d hits, %d updates with a put-back, %d arenas with the first solid block beside the tank\n", hits,
                put_backs, first_beside);
    EXPECT_GT(hits, 50);
    EXPECT_GT(put_backs, 50);
}

// The first solid block puts the tank back: the enemy's bullet is then tested against the
// tank a step ahead of the place it was put back to, and never a step ahead of where it
// stood. Driving up into the block above, the tank stood at (300, 300) and came from
// (300, 302).
TEST_F(BlockWalkTest, AfterAPutBackTheBulletMeetsOnlyThePutBackPlace) {
    const auto arena = MakeArena({{300, 250, 0}});
    struct Case {
        const char* name;
        Pos meets, misses;  // where the tank's picture must meet the bullet, and must not
        int lives_lost;
    };
    const Pos stood_ahead{300, 298}, put_back_ahead{300, 300};
    const Case cases[] = {
        {"only a step ahead of where it stood", stood_ahead, put_back_ahead, 0},
        {"only a step ahead of the put-back place", put_back_ahead, stood_ahead, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTankRef green = MakeGreen(300, 300);
        green->angle = 0;
        green->dx = 0;
        green->dy = -2;
        green->prev_x = 300;
        green->prev_y = 302;
        // The probe meets the block from where the tank stands: it is put back.
        ASSERT_TRUE(Overlap(*green, 300, 298, arena->block_image, 300, 250, 0));
        ASSERT_FALSE(Overlap(*green, 300, 300, arena->block_image, 300, 250, 0));
        // A bullet on the tank's column, at the first height where it meets the one place
        // and not the other.
        const TTankRef red = MakeRed(-1000, -1000);
        bool placed = false;
        for (int by = 240; by <= 360 && !placed; ++by) {
            red->bullet = TBullet::Create(300, by, 0, 0, kRedBullet, 9000);
            placed = Overlap(*green, c.meets.x, c.meets.y, red->bullet->image, 300, by, 0) &&
                     !Overlap(*green, c.misses.x, c.misses.y, red->bullet->image, 300, by, 0);
        }
        ASSERT_TRUE(placed) << "no such place for the bullet";
        green->Update(*arena, *red, TankInput{}, 10000);
        EXPECT_EQ((Pos{green->x, green->y}), (Pos{300, 302})) << "put back";
        EXPECT_EQ(green->lives, TTank::kStartLives - c.lives_lost);
        EXPECT_EQ(green->exploding, c.lives_lost);
    }
}

}  // namespace
}  // namespace combat_test
