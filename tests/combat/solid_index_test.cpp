// The solid-block index against the plain walk over every block: the same blocked flags,
// put-backs, hits and bounces on random maps, random states and random play.
#include <random>
#include <string>
#include <vector>

#include "arena/solid_index.h"
#include "combat/solid_walk.h"
#include "combat_fixture.h"

namespace combat_test {
namespace {

using Rng = std::mt19937;

// Both bounds are inclusive, and a fresh distribution is made on each call, so every draw depends
// only on the state of rng.
int Pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// The reference is a linear filter over the list: only frame 0 counts as solid, both rectangle
// edges are inclusive, and indices come back in list order.
TEST(SolidIndexQuery, GivesExactlyTheSolidBlocksInTheRectangleInListOrder) {
    Rng rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<TBlock> blocks;
        // A count of 0 is allowed, so the index is also tried on an empty list.
        const int count = Pick(rng, 0, 300);
        for (int i = 0; i < count; ++i) {
            // Off-grid and negative positions and repeats, as a hand-filled list may hold.
            blocks.push_back({Pick(rng, -120, 900), Pick(rng, -120, 700), Pick(rng, -1, 3)});
            // About one block in ten is pushed twice, and the query must return both indices of
            // such a pair.
            if (Pick(rng, 0, 9) == 0) blocks.push_back(blocks.back());
        }
        SolidIndex index;
        index.Build(blocks);
        // Right after Build over this same list, BuiltFrom must report true.
        EXPECT_TRUE(index.BuiltFrom(blocks));
        std::vector<int> got;
        for (int q = 0; q < 20; ++q) {
            const int left = Pick(rng, -150, 900), top = Pick(rng, -150, 700);
            // Widths and heights run from -5 to 120, so some rectangles are inverted; no block can
            // satisfy both x >= left and x <= right then, and the expected result is empty.
            const int right = left + Pick(rng, -5, 120), bottom = top + Pick(rng, -5, 120);
            // The same got vector is reused for every query and never cleared here, so Query must
            // replace its contents rather than append to them, or the comparison fails.
            index.Query(left, top, right, bottom, got);
            std::vector<int> want;
            for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
                const TBlock& b = blocks[i];
                if (b.frame == 0 && b.x >= left && b.x <= right && b.y >= top && b.y <= bottom) {
                    want.push_back(i);
                }
            }
            ASSERT_EQ(got, want) << "round " << round;
        }
    }
}

// A map laid out as TArena::Load lays it out: cells in rows of 32, mostly passable.
std::vector<TBlock> RandomMap(Rng& rng, int cells, int solid_percent) {
    std::vector<TBlock> blocks;
    for (int k = 0; k < cells; ++k) {
        // A cell is solid first with solid_percent chance; otherwise one in five becomes frame 1,
        // and the rest take a second Pick(-1, 3), which can still be 0. At 50 percent the real
        // solid share is 0.5 + 0.5 * 0.8 * 0.2 = 0.58.
        const int frame = Pick(rng, 0, 99) < solid_percent ? 0 : Pick(rng, -1, 3) == 0 ? 1 : Pick(rng, -1, 3);
        // Cell k sits at column k % 32 and row k / 32 on a 25-pixel grid, so 768 cells fill 800 by
        // 600; for example k = 33 lands at 25,25.
        blocks.push_back({25 * (k % 32), 25 * (k / 32), frame});
    }
    return blocks;
}

struct World {
    TArenaRef arena;
    TTankRef tank;
    TTankRef enemy;
};

// Deep copy, so the two walks never move or expire the same bullet.
TBulletRef CopyBullet(const TBulletRef& b) {
    if (!b) return nullptr;
    auto copy = std::make_shared<TBullet>(*b);  // shares the image, which is only read
    return copy;
}

// The member-wise copy would leave both tanks pointing at one bullet, so it is replaced with a
// copy of its own.
TTankRef CopyTank(const TTank& t) {
    auto copy = std::make_shared<TTank>(t);
    copy->bullet = CopyBullet(t.bullet);
    return copy;
}

// Each copy gets its own arena, and its index is rebuilt from its own block list, so neither walk
// can see the other's index.
World Copy(const World& w) {
    World c;
    c.arena = std::make_shared<TArena>();
    c.arena->block_image = w.arena->block_image;
    c.arena->blocks = w.arena->blocks;
    c.arena->solid_index.Build(c.arena->blocks);
    c.tank = CopyTank(*w.tank);
    c.enemy = CopyTank(*w.enemy);
    return c;
}

// All compared fields go into one string, so a failing EXPECT_EQ prints the whole state.
std::string Describe(const TTank& t) {
    std::string s = std::to_string(t.x) + "," + std::to_string(t.y) + " prev " +
                    std::to_string(t.prev_x) + "," + std::to_string(t.prev_y) + " step " +
                    std::to_string(t.dx) + "," + std::to_string(t.dy) + " angle " +
                    std::to_string(t.angle) + " lives " + std::to_string(t.lives) + " exploding " +
                    std::to_string(t.exploding) + " hit " + std::to_string(t.hit_time);
    if (t.bullet) {
        s += " bullet " + std::to_string(t.bullet->x) + "," + std::to_string(t.bullet->y) + " v " +
             std::to_string(t.bullet->dx) + "," + std::to_string(t.bullet->dy) + " expired " +
             std::to_string(t.bullet->expired);
    }
    return s;
}

// The result is returned as well as expected, so callers can stop at the first divergence.
bool ExpectSameTank(const TTank& a, const TTank& b) {
    EXPECT_EQ(Describe(a), Describe(b));
    EXPECT_EQ(a.bullet == nullptr, b.bullet == nullptr);
    return Describe(a) == Describe(b) && (a.bullet == nullptr) == (b.bullet == nullptr);
}

// The drive step by heading / 45: index 0 is up (negative y), and the list turns clockwise.
constexpr int kSteps[8][2] = {{0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};

// Random tanks placed among the blocks, mid-drive, with a shot about: the plain walk and
// the indexed walk must leave everything the same.
TEST_F(CombatTest, IndexedWalkMatchesThePlainWalkOnRandomStates) {
    Rng rng(20261213);
    const auto base = MakeArena({});
    int blocked_seen = 0, put_back_seen = 0, hits_seen = 0;
    for (int round = 0; round < 4000; ++round) {
        World w;
        w.arena = std::make_shared<TArena>();
        w.arena->block_image = base->block_image;
        // One round in four uses a short list of 0 to 40 cells; the rest use a full map.
        w.arena->blocks = RandomMap(rng, Pick(rng, 0, 3) == 0 ? Pick(rng, 0, 40) : 768, Pick(rng, 5, 60));
        w.arena->solid_index.Build(w.arena->blocks);
        // Positions reach 30 pixels past each display edge.
        w.tank = Pick(rng, 0, 1) ? MakeGreen(Pick(rng, -30, 830), Pick(rng, -30, 630))
                                 : MakeRed(Pick(rng, -30, 830), Pick(rng, -30, 630));
        w.enemy = MakeRed(Pick(rng, 0, 800), Pick(rng, 0, 600));
        TTank& t = *w.tank;
        t.angle = static_cast<float>(45 * Pick(rng, 0, 7));
        // An s of -1 gives a standing tank with a step of 0,0.
        const int s = Pick(rng, -1, 7);
        t.dx = s < 0 ? 0 : kSteps[s][0];
        t.dy = s < 0 ? 0 : kSteps[s][1];
        // Three times in four prev is exactly one step back; otherwise it is an unrelated point,
        // so a put-back can land anywhere.
        t.prev_x = Pick(rng, 0, 3) ? t.x - t.dx : Pick(rng, 0, 800);
        t.prev_y = Pick(rng, 0, 3) ? t.y - t.dy : Pick(rng, 0, 600);
        t.exploding = Pick(rng, 0, 9) == 0;
        if (Pick(rng, 0, 1)) t.bullet = TBullet::Create(t.x, t.y, 4, 4, kGreenBullet);
        if (Pick(rng, 0, 2)) {
            // A stationary enemy shot within 45 pixels, expired half the time, reaches the hit
            // paths.
            w.enemy->bullet = TBullet::Create(t.x + Pick(rng, -45, 45), t.y + Pick(rng, -45, 45), 0, 0, kRedBullet);
            w.enemy->bullet->expired = Pick(rng, 0, 1);
        }
        World plain = Copy(w);
        World indexed = Copy(w);
        const bool a = combat::WalkSolidBlocksPlain(*plain.tank, *plain.arena, *plain.enemy);
        const bool b = combat::WalkSolidBlocksIndexed(*indexed.tank, *indexed.arena, *indexed.enemy);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << Describe(*w.tank));
        ASSERT_EQ(a, b);
        ExpectSameTank(*plain.tank, *indexed.tank);
        ExpectSameTank(*plain.enemy, *indexed.enemy);
        // One failing round is enough; without the return, thousands would be reported.
        if (HasFailure()) return;
        blocked_seen += a;
        // A put-back shows as the plain walk leaving the tank somewhere other than its starting
        // point.
        put_back_seen += plain.tank->x != t.x || plain.tank->y != t.y;
        hits_seen += plain.tank->lives != t.lives;
    }
    // The random states must reach the interesting paths, or the comparison proves little.
    EXPECT_GT(blocked_seen, 200);
    EXPECT_GT(put_back_seen, 200);
    EXPECT_GT(hits_seen, 200);
}

TEST_F(CombatTest, IndexedBounceMatchesThePlainBounceOnRandomStates) {
    Rng rng(99);
    const auto base = MakeArena({});
    // Bullet velocities are the drive steps doubled: 4 pixels on each moving axis.
    const int velocities[8][2] = {{0, -4}, {4, -4}, {4, 0}, {4, 4}, {0, 4}, {-4, 4}, {-4, 0}, {-4, -4}};
    int turned = 0;
    for (int round = 0; round < 4000; ++round) {
        TArena arena;
        arena.block_image = base->block_image;
        arena.blocks = RandomMap(rng, 768, Pick(rng, 10, 70));
        arena.solid_index.Build(arena.blocks);
        const int v = Pick(rng, 0, 7);
        const TBulletRef a = TBullet::Create(Pick(rng, -20, 820), Pick(rng, -20, 620), velocities[v][0],
                                             velocities[v][1], Pick(rng, 0, 1) ? kGreenBullet : kRedBullet);
        // A value copy: only the velocities are compared after each bounce.
        TBullet b = *a;
        combat::BounceOffSolidBlocksPlain(*a, arena);
        combat::BounceOffSolidBlocksIndexed(b, arena);
        ASSERT_EQ((std::vector<int>{a->dx, a->dy}), (std::vector<int>{b.dx, b.dy}))
            << "round " << round << " at " << a->x << "," << a->y;
        turned += a->dx != velocities[v][0] || a->dy != velocities[v][1];
    }
    EXPECT_GT(turned, 300);
}

// Whole updates, keys and all, on the shipped maps and on random ones: one world walks
// plainly, its twin through the index, under the same keys and clock.
class RandomPlay : public CombatTest {
protected:
    struct Keys {
        bool left, right, forward, fire;
    };
    // Forward is held or released according to the frame, while the turn and fire keys are tapped.
    static void Apply(const TTank& t, const Keys& k) {
        if (k.left) Tap(t.key_left);
        if (k.right) Tap(t.key_right);
        if (k.forward) Hold(t.key_forward); else Release(t.key_forward);
        if (k.fire) Tap(t.key_fire);
    }
    // Both worlds share one keyboard, so a tank's presses wait with its world while it
    // explodes and are pressed just before its next update, as the game would see them.
    static void Step(TArena& arena, TTank& tank, TTank& enemy, const Keys& k, Keys& pending,
                     combat::BlockWalk walk) {
        // Taps gather while the tank explodes, but forward keeps only the latest frame's state, as
        // a held key would.
        pending.left |= k.left;
        pending.right |= k.right;
        pending.fire |= k.fire;
        pending.forward = k.forward;
        if (tank.exploding) return;
        // set_block_walk is a shared switch, so it is set back to indexed after each update and
        // never outlives the step.
        combat::set_block_walk(walk);
        Apply(tank, pending);
        tank.Update(arena, enemy);
        combat::set_block_walk(combat::BlockWalk::indexed);
        // Pending presses are cleared only after an update has used them.
        pending = Keys{};
    }
    // Plays and returns how many hits and how many held-forward updates that did not move
    // the tank the plain world saw, so a test can tell that play reached the blocks.
    std::pair<int, int> Play(const std::vector<TBlock>& blocks, unsigned seed, int frames) {
        int hits = 0, stopped = 0;
        Rng rng(seed);
        auto make_world = [&] {
            World w;
            w.arena = MakeArena({});
            w.arena->blocks = blocks;
            w.arena->solid_index.Build(w.arena->blocks);
            w.tank = MakeGreen(100, 300);
            w.enemy = MakeRed(700, 300);
            return w;
        };
        World plain = make_world();
        World indexed = make_world();
        auto keys = [&] {
            // Each frame, each turn key has a 1 in 16 chance, forward 7 in 10, and fire 1 in 21.
            return Keys{Pick(rng, 0, 15) == 0, Pick(rng, 0, 15) == 0, Pick(rng, 0, 9) < 7, Pick(rng, 0, 20) == 0};
        };
        // Slot 0 is plain green, 1 indexed green, 2 plain red and 3 indexed red, so each tank and
        // its twin hold the same pending keys.
        Keys pending[4] = {};
        for (int frame = 0; frame < frames; ++frame) {
            const Keys g = keys(), r = keys();
            const int lives_before = plain.tank->lives + plain.enemy->lives;
            const Pos before{plain.tank->x, plain.tank->y};
            // Taken before Step, which may start an explosion.
            const bool drives = g.forward && !plain.tank->exploding;
            Step(*plain.arena, *plain.tank, *plain.enemy, g, pending[0], combat::BlockWalk::plain);
            Step(*indexed.arena, *indexed.tank, *indexed.enemy, g, pending[1], combat::BlockWalk::indexed);
            Step(*plain.arena, *plain.enemy, *plain.tank, r, pending[2], combat::BlockWalk::plain);
            Step(*indexed.arena, *indexed.enemy, *indexed.tank, r, pending[3], combat::BlockWalk::indexed);
            hits += lives_before - (plain.tank->lives + plain.enemy->lives);
            // A held-forward update that leaves the position unchanged counts as a stop at a wall.
            stopped += drives && before == (Pos{plain.tank->x, plain.tank->y});
            // Explosions end in the draw; keep the tanks alive so that play goes on.
            for (World* w : {&plain, &indexed}) {
                for (TTank* t : {w->tank.get(), w->enemy.get()}) {
                    // Nothing is drawn here, so the 2000 ms end of an explosion is applied by
                    // hand.
                    if (t->exploding && platform::elapsed_ms(platform::millisecond_clock(), t->hit_time) >= 2000) {
                        t->exploding = 0;
                    }
                    // A tank with no lives left is refilled to 5, so play never ends.
                    if (t->lives == 0) t->lives = 5;
                }
            }
            // 16 or 17 ms a frame, about 60 frames a second.
            platform::headless::advance_clock(Pick(rng, 16, 17));
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            if (!ExpectSameTank(*plain.tank, *indexed.tank) ||
                !ExpectSameTank(*plain.enemy, *indexed.enemy)) {
                break;
            }
        }
        return {hits, stopped};
    }
};

std::vector<TBlock> ShippedMap(int n) {
    TArena arena;
    arena.Load(std::string(BRAKMOOR_MAPS_DIR) + "/map" + std::to_string(n) + ".txt");
    return arena.blocks;
}

TEST_F(RandomPlay, ShippedMaps) {
    int all_hits = 0;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const auto blocks = ShippedMap(n);
        ASSERT_FALSE(blocks.empty());
        // The map number doubles as the seed, so each map plays its own key sequence.
        const auto [hits, stopped] = Play(blocks, static_cast<unsigned>(n), 8000);
        all_hits += hits;
        // More than 50 stops shows that the tanks reached the walls.
        EXPECT_GT(stopped, 50);
    }
    EXPECT_GT(all_hits, 0);
}

TEST_F(RandomPlay, RandomMaps) {
    Rng rng(5);
    for (int round = 0; round < 6; ++round) {
        auto blocks = RandomMap(rng, 768, Pick(rng, 10, 45));
        // Clear the start cells so that the tanks get going.
        for (TBlock& b : blocks) {
            // This empties the rows from 250 to 325 around both start points, 100,300 and 700,300,
            // so neither tank begins boxed in.
            if (b.y >= 250 && b.y <= 325 && (b.x <= 125 || b.x >= 650)) b.frame = 1;
        }
        const auto [hits, stopped] = Play(blocks, static_cast<unsigned>(round + 100), 3000);
        EXPECT_GT(stopped, 50);
        (void)hits;
    }
}

}  // namespace
}  // namespace combat_test
