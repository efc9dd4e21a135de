// A long session leaks nothing: every shot loads its own image, and dropping the bullet
// must free that image and the texture made when it was drawn.
#include <cstddef>

#include "combat_fixture.h"
#include "heap_in_use.h"

namespace combat_test {
namespace {

TEST_F(CombatTest, TenThousandShotsLeaveMemoryAndTexturesWhereTheyWere) {
    const auto arena = MakeArena({{0, 0, 0}, {775, 575, 0}});
    const auto bang = platform::load_image("incbin::bang.png", -1);
    const TTankRef green = MakeGreen(400, 300);
    const TTankRef red = MakeRed(700, 100);
    auto shoot = [&] {
        // Drive back and forth so the tank stays on screen; every shot is drawn once and
        // then runs out its life.
        green->angle = green->angle == 90.0f ? 270.0f : 90.0f;
        Hold('Q');
        Tap('A');
        UpdateFromKeys(*green, *arena, *red);
        Release('Q');
        ASSERT_NE(green->bullet, nullptr);
        green->Draw(bang);
        platform::headless::advance_clock(4501);
        UpdateFromKeys(*green, *arena, *red);
        ASSERT_EQ(green->bullet, nullptr);
    };
    for (int i = 0; i < 100; ++i) shoot();
    const int drawables = platform::headless::live_drawables();
    const std::size_t heap = HeapInUse();
    for (int i = 0; i < 10000; ++i) {
        shoot();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(platform::headless::live_drawables(), drawables);
    // A leaked image would be several hundred bytes a shot, megabytes in all.
    EXPECT_LT(HeapInUse(), heap + 16 * 1024);
}

}  // namespace
}  // namespace combat_test
