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

// The server runs without input devices of its own (so it never takes the machine's
// keyboard); XTest's virtual devices still type and click.
TEST(XorgServerTest, KeysAndClicksReachAWindow) {
    xtest::XServer x({.kind = xtest::ServerKind::xorg_dummy});
    ASSERT_TRUE(x.ok()) << x.error();
    auto client = x.launch({XTEST_WINDOW_PATH, "probe", "100", "100", "200", "100", "00ff00"});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->wait_for_stdout("ready", 30000)) << client->stderr_text();
    auto window = x.wait_for_window_of_pid(client->pid(), 30000);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(x.focus(*window));
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(client->wait_for_stdout("key Escape\n", 20000)) << client->stdout_text();
    ASSERT_TRUE(x.click_in(*window, 7, 9));
    EXPECT_TRUE(client->wait_for_stdout("button 1 7 9\n", 20000)) << client->stdout_text();
    EXPECT_EQ(x.capture_window(*window).at(5, 5), (xtest::RgbImage::Pixel{0, 255, 0}));
}

}  // namespace
