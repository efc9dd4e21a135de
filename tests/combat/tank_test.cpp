// The tank on its own: creation, keys, turning, driving, the block probes and drawing.
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "combat_fixture.h"
#include "platform/clock.h"
#include "support/image_facts.h"
#include "support/map_files.h"

namespace combat_test {
namespace {

bool MeetsAny(const TTank& tank, int x, int y, const TArena& arena) {
    for (const TBlock& b : arena.blocks) {
        if (TankMeets(tank, x, y, arena, b)) return true;
    }
    return false;
}

using TankTest = CombatTest;

TEST_F(TankTest, CreateSetsFieldsKeysAndImages) {
    const TTankRef green = MakeGreen(100, 300);
    const TTankRef red = MakeRed(700, 300);
    EXPECT_EQ(green->x, 100);
    EXPECT_EQ(green->y, 300);
    EXPECT_EQ(green->angle, 0.0f);
    EXPECT_EQ(green->lives, 5);
    EXPECT_EQ(green->speed, 2);
    EXPECT_EQ(green->dx, 0);
    EXPECT_EQ(green->dy, 0);
    EXPECT_EQ(green->bullet, nullptr);
    EXPECT_EQ(green->bullet_image_path, kGreenBullet);
    EXPECT_EQ(red->bullet_image_path, kRedBullet);
    EXPECT_EQ(green->is_left, 1);
    EXPECT_EQ(red->is_left, 0);
    ASSERT_NE(green->image, nullptr);
    ASSERT_NE(green->icon, nullptr);
    const image_facts::Facts& tank = image_facts::of("green.png");
    const image_facts::Facts& icon = image_facts::of("s_green.png");
    EXPECT_EQ(green->image->width, tank.width);
    EXPECT_EQ(green->image->handle_x, tank.handle_x);
    EXPECT_EQ(green->image->handle_y, tank.handle_y);
    EXPECT_EQ(green->icon->width, icon.width);
    EXPECT_EQ(green->icon->handle_x, icon.handle_x);
    EXPECT_EQ(green->icon->handle_y, icon.handle_y);
}

// A tank placed over a solid block is put back to where it was created, not to (0, 0).
TEST_F(TankTest, StartOverlappingASolidBlockStaysPut) {
    const auto arena = MakeArena({{375, 275, 0}});
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 300);
    EXPECT_EQ(green->prev_x, 400);
    EXPECT_EQ(green->prev_y, 300);
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(Pos(green->x, green->y), Pos(400, 300));
}

struct TurnCase {
    float from;
    int left_taps;
    int right_taps;
    float to;
};

TEST_F(TankTest, TurnKeysStepOnceAndWrap) {
    const TurnCase cases[] = {
        {0, 1, 0, 315},   // anticlockwise past 0
        {315, 0, 1, 0},   // clockwise past 315
        {90, 1, 1, 90},   // both keys before one update cancel
        {90, 3, 0, 45},   // several presses still make one step
        {180, 0, 5, 225},
        {45, 0, 0, 45},
    };
    const auto arena = MakeArena({});
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " left " << c.left_taps << " right " << c.right_taps);
        const TTankRef green = MakeGreen(400, 300);
        const TTankRef red = MakeRed(700, 300);
        green->angle = c.from;
        for (int i = 0; i < c.left_taps; ++i) Tap('Z');
        for (int i = 0; i < c.right_taps; ++i) Tap('X');
        UpdateFromKeys(*green, *arena, *red);
        EXPECT_EQ(green->angle, c.to);
        UpdateFromKeys(*green, *arena, *red);  // the presses were used up
        EXPECT_EQ(green->angle, c.to);
        EXPECT_EQ(Pos(green->x, green->y), Pos(400, 300));  // turning does not drive
    }
}

TEST_F(TankTest, RedTankAnswersItsOwnKeysOnly) {
    const auto arena = MakeArena({});
    const TTankRef green = MakeGreen(100, 300);
    const TTankRef red = MakeRed(700, 300);
    Tap(platform::key::slash);
    Hold(platform::key::right_bracket);
    Tap('X');
    UpdateFromKeys(*red, *arena, *green);
    EXPECT_EQ(red->angle, 45.0f);
    EXPECT_EQ(Pos(red->x, red->y), Pos(702, 298));
    Tap(platform::key::period);
    UpdateFromKeys(*red, *arena, *green);
    EXPECT_EQ(red->angle, 0.0f);
    EXPECT_EQ(Pos(red->x, red->y), Pos(702, 296));
}

TEST_F(TankTest, DrivesTwoPixelsPerFrameAlongEachMovingAxis) {
    const Pos steps[8] = {{0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};
    const auto arena = MakeArena({});
    for (int h = 0; h < 8; ++h) {
        SCOPED_TRACE(h * 45);
        const TTankRef green = MakeGreen(400, 300);
        const TTankRef red = MakeRed(700, 300);
        green->angle = static_cast<float>(h * 45);
        Hold('Q');
        for (int frame = 0; frame < 10; ++frame) UpdateFromKeys(*green, *arena, *red);
        EXPECT_EQ(Pos(green->dx, green->dy), steps[h]);
        EXPECT_EQ(Pos(green->x, green->y), Pos(400 + 10 * steps[h].x, 300 + 10 * steps[h].y));
        EXPECT_EQ(Pos(green->prev_x, green->prev_y), Pos(400 + 9 * steps[h].x, 300 + 9 * steps[h].y));
        Release('Q');
        UpdateFromKeys(*green, *arena, *red);
        EXPECT_EQ(Pos(green->x, green->y), Pos(400 + 10 * steps[h].x, 300 + 10 * steps[h].y));
        EXPECT_EQ(Pos(green->dx, green->dy), steps[h]) << "standing still keeps the last step";
    }
}

TEST_F(TankTest, NoLimitAtTheDisplayEdge) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef green = MakeGreen(790, 300);
    const TTankRef red = MakeRed(100, 100);
    green->angle = 90;
    Hold('Q');
    for (int frame = 0; frame < 40; ++frame) UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->x, 870);
}

enum class Contact { stops, alternates };

struct ProbeCase {
    const char* name;
    std::vector<TBlock> blocks;
    Pos start;
    float angle;
    Contact contact;
};

// Driving into a wall of blocks from each side, straight and diagonally: the horizontal
// probe stops the tank one step short for good; the vertical probe puts it back a step, so
// while forward is held it swings between two positions a step apart. Turned round, it
// drives off in the very next update.
TEST_F(TankTest, ProbesStopOrSwingAtSolidBlocks) {
    const ProbeCase cases[] = {
        {"right into a column", Column(400), {300, 300}, 90, Contact::stops},
        {"left into a column", Column(400), {520, 300}, 270, Contact::stops},
        {"up-right into a column", Column(400), {300, 400}, 45, Contact::stops},
        {"down-right into a column", Column(400), {300, 200}, 135, Contact::stops},
        {"down-left into a column", Column(400), {520, 200}, 225, Contact::stops},
        {"up-left into a column", Column(400), {520, 400}, 315, Contact::stops},
        {"up into a row", Row(200), {300, 330}, 0, Contact::alternates},
        {"down into a row", Row(400), {300, 270}, 180, Contact::alternates},
        {"up-right into a row", Row(200), {300, 330}, 45, Contact::alternates},
        {"up-left into a row", Row(200), {400, 330}, 315, Contact::alternates},
        {"down-right into a row", Row(400), {300, 270}, 135, Contact::alternates},
        {"down-left into a row", Row(400), {400, 270}, 225, Contact::alternates},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arena = MakeArena(c.blocks);
        const TTankRef green = MakeGreen(c.start.x, c.start.y);
        const TTankRef red = MakeRed(-1000, -1000);
        green->angle = c.angle;
        Hold('Q');
        std::vector<Pos> path;
        for (int frame = 0; frame < 90; ++frame) {
            UpdateFromKeys(*green, *arena, *red);
            path.push_back({green->x, green->y});
            ASSERT_FALSE(MeetsAny(*green, green->x, green->y, *arena)) << "frame " << frame;
        }
        const Pos step{green->dx, green->dy};
        const Pos a = path[path.size() - 2];
        const Pos b = path.back();
        if (c.contact == Contact::stops) {
            EXPECT_EQ(a, b);
            for (std::size_t i = path.size() - 10; i < path.size(); ++i) EXPECT_EQ(path[i], b);
            EXPECT_TRUE(MeetsAny(*green, b.x + step.x, b.y, *arena)) << "stopped one step short";
            EXPECT_NE(b, c.start);
        } else {
            for (std::size_t i = path.size() - 10; i < path.size(); i += 2) {
                EXPECT_EQ(path[i], path[path.size() - 2]);
                EXPECT_EQ(path[i + 1], path.back());
            }
            const Pos near = (Pos{a.x + step.x, a.y + step.y} == b) ? b : a;
            const Pos far = near == b ? a : b;
            EXPECT_EQ((Pos{far.x + step.x, far.y + step.y}), near);
            EXPECT_TRUE(MeetsAny(*green, near.x, near.y + step.y, *arena));
        }

        // Turned round, away from the wall: no heading of the blocked side is left.
        Release('Q');
        for (int i = 0; i < 4; ++i) {
            Tap('X');
            UpdateFromKeys(*green, *arena, *red);
        }
        const Pos before{green->x, green->y};
        Hold('Q');
        UpdateFromKeys(*green, *arena, *red);
        EXPECT_EQ((Pos{green->x, green->y}), (Pos{before.x - step.x, before.y - step.y}));
        Release('Q');
    }
}

struct EqualCase {
    float angle;
    Pos step;
    Pos offset;  // the tank's centre relative to the block's corner
    bool blocked;
};

// The probes' comparisons are strict: a tank centred on the block's corner column or row
// is never stopped by that probe, one pixel further on it is.
TEST_F(TankTest, EqualCoordinateNeverBlocks) {
    const EqualCase cases[] = {
        {90, {2, 0}, {0, 0}, false},   {90, {2, 0}, {-1, 0}, true},
        {270, {-2, 0}, {0, 0}, false}, {270, {-2, 0}, {1, 0}, true},
        {0, {0, -2}, {0, 0}, false},   {0, {0, -2}, {0, 1}, true},
        {180, {0, 2}, {0, 0}, false},  {180, {0, 2}, {0, -1}, true},
    };
    const auto arena = MakeArena({{400, 300, 0}});
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " offset " << c.offset.x << "," << c.offset.y);
        const Pos at{400 + c.offset.x, 300 + c.offset.y};
        const TTankRef green = MakeGreen(at.x, at.y);
        const TTankRef red = MakeRed(-1000, -1000);
        green->angle = c.angle;
        green->dx = c.step.x;
        green->dy = c.step.y;
        Hold('Q');
        UpdateFromKeys(*green, *arena, *red);
        Release('Q');
        const Pos expected = c.blocked ? at : Pos{at.x + c.step.x, at.y + c.step.y};
        EXPECT_EQ((Pos{green->x, green->y}), expected);
    }
}

// A fire press made while standing still is used up by that update.
TEST_F(TankTest, PressesAreUsedUpEvenWhenTheyDoNothing) {
    const auto arena = MakeArena({{0, 0, 0}});
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 100);
    Tap('A');
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->bullet, nullptr);
    Hold('Q');
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_EQ(green->bullet, nullptr) << "the press was lost standing still";
    Tap('A');
    UpdateFromKeys(*green, *arena, *red);
    EXPECT_NE(green->bullet, nullptr);
}

// Every opaque pixel of the icon, and nothing else, along the top edge.
void ExpectIcons(const platform::ImageRef& icon, int lives, bool left) {
    std::vector<int> lefts;
    for (int i = 1; i <= lives; ++i) lefts.push_back(left ? 18 * i + 25 : 757 - 18 * i);
    int lit = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 800; ++x) {
            platform::headless::Rgb want{};
            for (const int l : lefts) {
                const int u = x - l;
                const int v = y - 4;
                if (u < 0 || v < 0 || u >= 16 || v >= 16) continue;
                const std::uint8_t* p = &icon->frames[0][(static_cast<std::size_t>(v) * 16 + u) * 4];
                if (p[3] >= platform::kOpaqueAlpha) want = {p[0], p[1], p[2]}, ++lit;
            }
            ASSERT_EQ(platform::headless::surface_pixel(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(lit, 224 * lives);
}

TEST_F(TankTest, LifeIconsStandAlongTheTop) {
    const auto bang = platform::load_image("incbin::bang.png", -1);
    for (const int lives : {5, 2, 0}) {
        for (const bool left : {true, false}) {
            SCOPED_TRACE(testing::Message() << lives << (left ? " green" : " red"));
            platform::clear_frame();
            const TTankRef tank = left ? MakeGreen(-300, 300) : MakeRed(-300, 300);
            tank->lives = lives;
            tank->Draw(bang);
            ExpectIcons(tank->icon, lives, left);
        }
    }
}

bool AnyPixel(int cx, int cy, int radius, platform::headless::Rgb colour) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (platform::headless::surface_pixel(x, y) == colour) return true;
        }
    }
    return false;
}

constexpr platform::headless::Rgb kBangYellow{239, 227, 27};
constexpr platform::headless::Rgb kGreenTurret{81, 218, 94};

struct ExplosionCase {
    int hit_time;
    int now;
    bool explosion;
};

// The explosion shows while the clock is under hit_time + 2000, also across the wrap of the
// 32-bit count; the first draw at or past it shows the tank again and ends the explosion.
TEST_F(TankTest, ExplosionShowsForTwoSecondsAcrossTheClockWrap) {
    const auto bang = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(bang);
    const ExplosionCase cases[] = {
        {5000, 5000, true},
        {5000, 6999, true},
        {5000, 7000, false},
        {INT_MAX - 500, INT_MIN + 1498, true},
        {INT_MAX - 500, INT_MIN + 1499, false},
    };
    for (const ExplosionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hit_time << " " << c.now);
        platform::clear_frame();
        const TTankRef green = MakeGreen(400, 300);
        green->exploding = 1;
        green->hit_time = c.hit_time;
        platform::headless::set_clock(c.now);
        green->Draw(bang);
        EXPECT_EQ(green->exploding, c.explosion ? 1 : 0);
        EXPECT_EQ(AnyPixel(400, 300, 30, kBangYellow), c.explosion);
        EXPECT_EQ(AnyPixel(400, 300, 30, kGreenTurret), !c.explosion);
    }
}

TEST_F(TankTest, DrawLeavesTheRotationAtZero) {
    const auto bang = platform::load_image("incbin::bang.png", -1);
    const TTankRef green = MakeGreen(400, 300);
    green->angle = 135;
    green->Draw(bang);
    EXPECT_EQ(platform::draw_state().rotation, 0.0f);
}

// The own bullet goes down first: at the tank's centre it is hidden under the tank, and it
// is drawn even when marked expired.
TEST_F(TankTest, BulletIsDrawnUnderTheTankWhateverItsFlag) {
    const auto bang = platform::load_image("incbin::bang.png", -1);
    const TTankRef green = MakeGreen(400, 300);
    green->bullet = TBullet::Create(400, 300, 4, 0, kGreenBullet);
    green->Draw(bang);
    EXPECT_FALSE(AnyPixel(400, 300, 6, platform::headless::Rgb{8, 243, 30}));
    platform::clear_frame();
    green->bullet->x = 500;
    green->bullet->expired = 1;
    green->Draw(bang);
    EXPECT_EQ(platform::headless::surface_pixel(500, 300), (platform::headless::Rgb{8, 243, 30}));
}

// A look ahead plays copies of the tanks with Rehearse: it must be the update itself. Red
// drives about a map with walls at random while shots fly at it from a green tank; the
// tank played with Update and its twin played with Rehearse stay the same frame after
// frame, through probes, put-backs, shots, hits and explosions, and the twin's shots show
// the picture it was handed.
TEST_F(TankTest, RehearsalIsTheUpdateWithAPictureHandedToItsShots) {
    const TArenaRef arena = TArena::Create(mapfiles::path(BRAKMOOR_MAPS_DIR, 1), "incbin::block.png");
    const TTankRef red = MakeRed(700, 300);
    TTank twin = *red;
    const TTankRef green = MakeGreen(400, 150);
    TTank green_twin = *green;
    const auto shot_picture = platform::load_image(kRedBullet, -1);
    platform::center_image_handle(shot_picture);
    // The drive step of each heading, by heading / 45.
    const Pos kSteps[8] = {{0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};
    std::uint32_t dice = 12345;
    const auto roll = [&dice] {
        dice = dice * 1103515245u + 12345u;
        return (dice >> 16) % 100;
    };
    int shots = 0;
    for (int frame = 0; frame < 3000 && red->lives > 0; ++frame) {
        const int now = 1000 + frame * 17;
        // Green fires at red along the nearest of its eight lines now and then; the same
        // shot for both.
        if (!green->bullet && roll() < 5) {
            const double turns = std::atan2(red->x - green->x, green->y - red->y) / std::atan(1.0);
            const Pos step = kSteps[((static_cast<int>(std::lround(turns)) % 8) + 8) % 8];
            green->bullet = TBullet::Create(green->x, green->y, 2 * step.x, 2 * step.y, kGreenBullet, now);
            green_twin.bullet = std::make_shared<TBullet>(*green->bullet);
        }
        if (green->bullet) {
            green->bullet->Update(*arena, now);
            *green_twin.bullet = *green->bullet;
        }
        TankInput input;
        input.turn_left = roll() < 8;
        input.turn_right = roll() < 8;
        input.forward = roll() < 80;
        input.fire = roll() < 10;
        const bool had_shot = red->bullet != nullptr;
        if (red->exploding == 0) {
            red->Update(*arena, *green, input, now);
            const bool moved = twin.Rehearse(*arena, green_twin, input, now, shot_picture);
            // A drive step is the heading's step from where the tank stood before it.
            if (moved) {
                EXPECT_TRUE(input.forward);
                EXPECT_EQ(Pos(red->x - red->prev_x, red->y - red->prev_y), kSteps[static_cast<int>(red->angle) / 45]);
            } else {
                EXPECT_FALSE(!had_shot && red->bullet) << "a shot left without a drive step at frame " << frame;
            }
        }
        red->EndExplosion(now);
        twin.EndExplosion(now);
        if (green->bullet && green->bullet->expired) {
            green->bullet = nullptr;
            green_twin.bullet = nullptr;
        }
        ASSERT_EQ(Pos(twin.x, twin.y), Pos(red->x, red->y)) << "frame " << frame;
        ASSERT_EQ(Pos(twin.prev_x, twin.prev_y), Pos(red->prev_x, red->prev_y)) << "frame " << frame;
        ASSERT_EQ(Pos(twin.dx, twin.dy), Pos(red->dx, red->dy)) << "frame " << frame;
        ASSERT_EQ(twin.angle, red->angle) << "frame " << frame;
        ASSERT_EQ(twin.lives, red->lives) << "frame " << frame;
        ASSERT_EQ(twin.exploding, red->exploding) << "frame " << frame;
        ASSERT_EQ(twin.bullet != nullptr, red->bullet != nullptr) << "frame " << frame;
        if (red->bullet) {
            ASSERT_EQ(Pos(twin.bullet->x, twin.bullet->y), Pos(red->bullet->x, red->bullet->y)) << "frame " << frame;
            EXPECT_EQ(twin.bullet->image, shot_picture);
            shots += !had_shot;
        }
    }
    EXPECT_GT(shots, 5) << "red hardly fired: the case was not tried";
    EXPECT_LT(red->lives, TTank::kStartLives) << "red was never hit: the case was not tried";
}

}  // namespace
}  // namespace combat_test
