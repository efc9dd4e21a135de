// The X harness on Xorg with the dummy driver: real video modes that a program can switch.
#include <gtest/gtest.h>

#include <cmath>

#include "xserver.h"

namespace {

TEST(XorgServerTest, OffersBothModesAndSeesASwitch) {
    xtest::XServer x({.kind = xtest::ServerKind::xorg_dummy});
    ASSERT_TRUE(x.ok()) << x.error();

    xtest::ScreenMode start = x.current_mode();
    EXPECT_EQ(start.width, 1024);
    EXPECT_EQ(start.height, 768);
    EXPECT_NEAR(start.refresh_hz, 60.0, 0.5);

    bool has_800x600_at_60 = false;
    for (const xtest::ScreenMode& m : x.modes()) {
        has_800x600_at_60 |= m.width == 800 && m.height == 600 && std::lround(m.refresh_hz) == 60;
    }
    EXPECT_TRUE(has_800x600_at_60);

    auto xrandr = x.launch({"xrandr", "-s", "800x600"});
    ASSERT_NE(xrandr, nullptr);
    auto status = xrandr->wait_for_exit(30000);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(status->code, 0) << xrandr->stderr_text();
    EXPECT_TRUE(xtest::wait_until([&] { return x.current_mode().width == 800; }, 10000));
    EXPECT_EQ(x.current_mode().height, 600);
}

}  // namespace
