// Bullets: firing, bouncing, expiry, hits and the explosion's freeze.
#include <climits>
#include <optional>
#include <vector>

#include "combat/match.h"
#include "combat_fixture.h"
#include "platform/clock.h"
#include "support/image_facts.h"

namespace combat_test {
namespace {

bool BulletMeetsAny(const TBullet& bullet, int x, int y, const TArena& arena) {
    for (const TBlock& b : arena.blocks) {
        if (b.frame == 0 && BulletMeets(bullet, x, y, arena, b)) return true;
    }
    return false;
}

using BulletTest = CombatTest;

TEST_F(BulletTest, CreateLoadsACentredImageOfItsOwn) {
    const TBulletRef a = TBullet::Create(10, 20, 4, -4, kGreenBullet);
    const TBulletRef b = TBullet::Create(10, 20, 4, -4, kGreenBullet);
    ASSERT_NE(a->image, nullptr);
    EXPECT_NE(a->image, b->image) << "each shot loads its image anew";
    const image_facts::Facts& shot = image_facts::of("g_bullet.png");
    EXPECT_EQ(a->image->width, shot.width);
    EXPECT_EQ(a->image->handle_x, shot.handle_x);
    EXPECT_EQ(a->image->handle_y, shot.handle_y);
    EXPECT_EQ((std::vector<int>{a->x, a->y, a->dx, a->dy, a->expired, a->birth_time}),
              (std::vector<int>{10, 20, 4, -4, 0, 10000}));
}

struct BounceCase {
    const char* name;
    std::vector<TBlock> blocks;
    Pos start;
    Pos velocity;
    Pos after;  // the velocity once it has turned
};

// Straight at a face the bullet turns back without ever entering the block; a diagonal
// bullet meeting a face turns only the axis that met it.
TEST_F(BulletTest, BouncesOffFacesWithoutEntering) {
    const BounceCase cases[] = {
        {"right into a column", Column(400), {300, 300}, {4, 0}, {-4, 0}},
        {"left into a column", Column(400), {500, 300}, {-4, 0}, {4, 0}},
        {"up into a row", Row(200), {300, 300}, {0, -4}, {0, 4}},
        {"down into a row", Row(400), {300, 300}, {0, 4}, {0, -4}},
        {"up-right into a column", Column(400), {300, 400}, {4, -4}, {-4, -4}},
        {"down-left into a column", Column(400), {500, 200}, {-4, 4}, {4, 4}},
        {"up-left into a row", Row(200), {400, 300}, {-4, -4}, {-4, 4}},
        {"down-right into a row", Row(400), {300, 300}, {4, 4}, {4, -4}},
    };
    for (const BounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arena = MakeArena(c.blocks);
        const TBulletRef bullet = TBullet::Create(c.start.x, c.start.y, c.velocity.x, c.velocity.y, kRedBullet);
        bool turned = false;
        for (int frame = 0; frame < 60; ++frame) {
            const Pos before{bullet->x, bullet->y};
            const Pos v_before{bullet->dx, bullet->dy};
            bullet->Update(*arena);
            ASSERT_FALSE(BulletMeetsAny(*bullet, bullet->x, bullet->y, *arena)) << "frame " << frame;
            const Pos v{bullet->dx, bullet->dy};
            if (v != v_before) {
                ASSERT_FALSE(turned) << "turned twice";
                turned = true;
                EXPECT_EQ(v, c.after);
                // It turned before moving: the step it would have taken met the block.
                EXPECT_TRUE(BulletMeetsAny(*bullet, before.x + v_before.x, before.y + v_before.y, *arena));
            }
            EXPECT_EQ((Pos{bullet->x, bullet->y}), (Pos{before.x + v.x, before.y + v.y}));
        }
        EXPECT_TRUE(turned);
    }
}

// Neither axis probe meets the block but the diagonal step does: the bullet goes one step
// into the corner, then both probes meet it and it comes back the way it came.
TEST_F(BulletTest, ExactCornerIsEnteredOneStepThenLeft) {
    const auto arena = MakeArena({{400, 200, 0}});
    const TBulletRef probe = TBullet::Create(0, 0, 0, 0, kGreenBullet);
    const TBlock& block = arena->blocks.back();
    std::optional<Pos> start;
    // Come in towards the block's top-left corner along the diagonal.
    for (int d = 0; d < 40 && !start; ++d) {
        for (int shift = -6; shift <= 6 && !start; ++shift) {
            const int x = 392 - d + shift;
            const int y = 192 - d;
            if (!BulletMeets(*probe, x + 4, y, *arena, block) &&
                !BulletMeets(*probe, x, y + 4, *arena, block) &&
                BulletMeets(*probe, x + 4, y + 4, *arena, block)) {
                start = Pos{x, y};
            }
        }
    }
    ASSERT_TRUE(start.has_value());
    const TBulletRef bullet = TBullet::Create(start->x, start->y, 4, 4, kGreenBullet);
    bullet->Update(*arena);
    EXPECT_EQ((Pos{bullet->x, bullet->y}), (Pos{start->x + 4, start->y + 4}));
    EXPECT_EQ((Pos{bullet->dx, bullet->dy}), (Pos{4, 4}));
    EXPECT_TRUE(BulletMeets(*bullet, bullet->x, bullet->y, *arena, block)) << "inside the corner";
    bullet->Update(*arena);
    EXPECT_EQ((Pos{bullet->dx, bullet->dy}), (Pos{-4, -4}));
    EXPECT_EQ((Pos{bullet->x, bullet->y}), *start);
}

TEST_F(BulletTest, NoSolidBlocksNoBounce) {
    const auto arena = MakeArena({{400, 300, 1}, {425, 300, 2}, {450, 300, -1}});
    const TBulletRef bullet = TBullet::Create(380, 312, 4, 0, kRedBullet);
    for (int i = 0; i < 40; ++i) bullet->Update(*arena);
    EXPECT_EQ(bullet->x, 540);
    EXPECT_EQ(bullet->dx, 4);
}

struct ExpiryCase {
    int birth;
    int now;
    bool expired;
};

// Still live at exactly 4500 ms, also when the 32-bit count wraps in between; the step
// is still taken in the update that expires it.
TEST_F(BulletTest, ExpiresStrictlyAfterItsLifeAcrossTheWrap) {
    const ExpiryCase cases[] = {
        {10000, 14499, false},
        {10000, 14500, false},
        {10000, 14501, true},
        {INT_MAX - 1000, INT_MIN + 3499, false},
        {INT_MAX - 1000, INT_MIN + 3500, true},
        {-100, 4400, false},
        {-100, 4401, true},
    };
    const auto arena = MakeArena({});
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.birth << " " << c.now);
        platform::headless::set_clock(c.birth);
        const TBulletRef bullet = TBullet::Create(100, 100, -4, 4, kGreenBullet);
        EXPECT_EQ(bullet->birth_time, c.birth);
        platform::headless::set_clock(c.now);
        bullet->Update(*arena);
        EXPECT_EQ(bullet->expired, c.expired ? 1 : 0);
        EXPECT_EQ((Pos{bullet->x, bullet->y}), (Pos{96, 104}));
    }
}

TEST_F(BulletTest, ExpiredBulletIsDroppedByItsTank) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 100);
    Hold('Q');
    Tap('A');
    UpdateFromKeys(*green, *arena, *red);
    ASSERT_NE(green->bullet, nullptr);
    Release('Q');
    platform::headless::advance_clock(4500);
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_NE(green->bullet, nullptr);
    platform::headless::advance_clock(1);
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->bullet, nullptr);
}

// The shot starts at the tank's centre after its drive step, at twice the step.
TEST_F(BulletTest, FiredFromTheCentreAtTwiceTheStep) {
    const auto arena = MakeArena({{0, 0, 0}});
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "green" : "red");
        const TTankRef tank = left ? MakeGreen(400, 300) : MakeRed(400, 300);
        const TTankRef other = left ? MakeRed(700, 100) : MakeGreen(100, 100);
        tank->angle = 135;
        Hold(KeysOf(*tank).forward);
        Tap(KeysOf(*tank).fire);
        UpdateFromKeys(*tank, *arena, *other);
        Release(KeysOf(*tank).forward);
        ASSERT_NE(tank->bullet, nullptr);
        EXPECT_EQ((std::vector<int>{tank->bullet->x, tank->bullet->y, tank->bullet->dx, tank->bullet->dy}),
                  (std::vector<int>{402, 302, 4, 4}));
        EXPECT_EQ(tank->bullet->birth_time, 10000);
        // The image is the player's own: green or red.
        const std::uint8_t* core = &tank->bullet->image->frames[0][(8 * 16 + 8) * 4];
        EXPECT_EQ(core[0], left ? 8 : 251);
    }
}

TEST_F(BulletTest, FirePressIsLostWhileABulletLives) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 100);
    Hold('Q');
    Tap('A');
    UpdateFromKeys(*green, *arena, *red);
    const TBulletRef first = green->bullet;
    ASSERT_NE(first, nullptr);
    Tap('A');
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->bullet, first);
    platform::headless::advance_clock(4501);
    UpdateFromKeys(*green, *arena, *red);  // drops the old one; its press is gone
    EXPECT_EQ(green->bullet, nullptr);
}

// A small match played by the game's own match frame: both tanks updated unless exploding,
// the arena and both tanks drawn, the clock moved on by the frame pacing.
class MatchTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        bang = platform::load_image("incbin::bang.png", -1);
        platform::center_image_handle(bang);
    }
    void Frame(const TArenaRef& arena, const TTankRef& green, const TTankRef& red) {
        TMatch match{arena, green, red, bang};
        match.PlayFrame(ReadLocalFrame(KeySet::Defaults(), match, platform::millisecond_clock()));
    }
    platform::ImageRef bang;
};

TEST_F(MatchTest, HitTakesOneLifeAndEndsBothBullets) {
    // Several solid blocks: the hit test runs once per block, yet one update takes one life.
    const auto arena = MakeArena({{0, 0, 0}, {25, 0, 0}, {50, 0, 0}, {75, 0, 1}});
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 100);
    green->bullet = TBullet::Create(100, 500, 4, 0, kGreenBullet);
    red->bullet = TBullet::Create(400, 300, 0, 4, kRedBullet);
    platform::headless::set_clock(12345);
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->lives, 4);
    EXPECT_EQ(green->exploding, 1);
    EXPECT_EQ(green->hit_time, 12345);
    EXPECT_EQ(red->bullet->expired, 1);
    EXPECT_EQ(green->bullet->expired, 1);
}

TEST_F(MatchTest, NoSolidBlocksNoHit) {
    const auto arena = MakeArena({{400, 300, 1}});
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 100);
    red->bullet = TBullet::Create(400, 300, 0, 4, kRedBullet);
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->lives, 5);
    EXPECT_EQ(green->exploding, 0);
}

// The tank is tested one drive step ahead, turned to its heading: a bullet just beyond its
// front hits, the same bullet just behind it does not.
TEST_F(MatchTest, HitTestLooksOneStepAhead) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef red = MakeRed(700, 100);
    const TTankRef probe = MakeGreen(0, 0);
    // Find the first bullet row above the tank (heading 0) that the tank does not meet.
    const TBulletRef bullet = TBullet::Create(400, 300, 0, 0, kRedBullet);
    int clear_y = 300;
    while (platform::images_overlap_transformed(probe->image, 400, 300, 0, 0, 1, 1, bullet->image, 400,
                                                clear_y, 0, 0, 1, 1)) {
        --clear_y;
    }
    for (const int dy : {-2, 2}) {
        SCOPED_TRACE(dy);
        const TTankRef green = MakeGreen(400, 300);
        green->dy = dy;
        red->bullet = TBullet::Create(400, clear_y, 0, 0, kRedBullet);
        UpdateFromKeys(*green, *arena, *red);
        EXPECT_EQ(green->lives, dy < 0 ? 4 : 5);
    }
}

// While exploding the tank is not updated: it stays and turns not, its expired bullet stays
// where it was and still hits, and the presses made meanwhile are used by the first update
// after the explosion.
TEST_F(MatchTest, ExplosionFreezesTheHitTankForTwoSeconds) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef green = MakeGreen(200, 300);
    const TTankRef red = MakeRed(600, 300);
    // Green's shot stands in red's path; red's shot is on green.
    green->bullet = TBullet::Create(520, 300, 0, 0, kGreenBullet);
    red->bullet = TBullet::Create(200, 300, 0, 0, kRedBullet);
    red->angle = 270;
    Frame(arena, green, red);
    ASSERT_EQ(green->exploding, 1);
    ASSERT_EQ(green->lives, 4);
    const int hit_time = green->hit_time;
    const TBulletRef frozen = green->bullet;
    ASSERT_EQ(frozen->expired, 1);

    Hold('Q');
    Tap('X');
    Tap('X');
    Tap('A');
    Hold(platform::key::right_bracket);
    bool red_hit = false;
    while (platform::elapsed_ms(platform::millisecond_clock(), hit_time) < 2000) {
        Frame(arena, green, red);
        EXPECT_EQ((Pos{green->x, green->y}), (Pos{200, 300}));
        EXPECT_EQ(green->angle, 0.0f);
        EXPECT_EQ(green->bullet, frozen);
        EXPECT_EQ((Pos{frozen->x, frozen->y}), (Pos{520, 300}));
        if (red->lives == 4) red_hit = true;
        if (red->exploding) Release(platform::key::right_bracket);
    }
    EXPECT_TRUE(red_hit) << "the frozen, expired bullet still hit the red tank";
    // The frame that ends the explosion draws the tank; the next one updates it.
    Frame(arena, green, red);
    EXPECT_EQ(green->exploding, 0);
    Frame(arena, green, red);
    EXPECT_EQ(green->angle, 45.0f) << "two presses made during the explosion, one step";
    EXPECT_EQ((Pos{green->x, green->y}), (Pos{202, 298}));
    ASSERT_NE(green->bullet, nullptr) << "the old bullet was dropped and the press fired";
    EXPECT_NE(green->bullet, frozen);
    EXPECT_EQ((Pos{green->bullet->dx, green->bullet->dy}), (Pos{4, -4}));
}

// Green is updated first and hit; its own bullet, now expired, is still there when red is
// tested in the same frame.
TEST_F(MatchTest, BothTanksHitInOneFrame) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef green = MakeGreen(200, 300);
    const TTankRef red = MakeRed(600, 300);
    green->lives = 1;
    red->lives = 1;
    green->bullet = TBullet::Create(600, 300, 0, 0, kGreenBullet);
    red->bullet = TBullet::Create(200, 300, 0, 0, kRedBullet);
    UpdateFromKeys(*green, *arena, *red);
    UpdateFromKeys(*red, *arena, *green);
    EXPECT_EQ(green->lives, 0);
    EXPECT_EQ(red->lives, 0);
    EXPECT_EQ(red->bullet, nullptr) << "red dropped its expired bullet first";
    EXPECT_NE(green->bullet, nullptr);
}

}  // namespace
}  // namespace combat_test
