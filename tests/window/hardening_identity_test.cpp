// The game's windows name themselves to the desktop: the X class "brakmoor" / "Brakmoor" on
// the dialog, the display window and the message box, the menu entry's StartupWMClass naming
// that class, the green tank as the display window's icon, and "Brakmoor" as the box's title.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "flow_game.h"
#include "platform/image.h"
#include "platform/process.h"

namespace hardening {
// (hardening_window_props.cpp)
std::pair<std::string, std::string> window_class(const std::string& display, unsigned long window);
std::vector<std::uint32_t> window_icon(const std::string& display, unsigned long window);
}  // namespace hardening

namespace flowgame {
namespace {

using hardening::window_class;
using hardening::window_icon;

const std::pair<std::string, std::string> kClass{"brakmoor", "Brakmoor"};

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The green tank as _NET_WM_ICON holds it: width, height, then ARGB a pixel.
std::vector<std::uint32_t> green_tank_icon() {
    const std::string bytes = file_text(GREEN_TANK_PNG);
    const platform::ImageRef image =
        platform::decode_png(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!image) return {};
    std::vector<std::uint32_t> icon{static_cast<std::uint32_t>(image->width),
                                    static_cast<std::uint32_t>(image->height)};
    const std::vector<std::uint8_t>& rgba = image->frames[0];
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        icon.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                       std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    }
    return icon;
}

class IdentityTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }

    xtest::XServer x;
};

TEST_F(IdentityTest, TheDialogAndTheDisplayWindowCarryTheGamesClass) {
    Game game(x, BRAKMOOR_GAME_PATH, "");
    ASSERT_TRUE(game.started());
    const auto dialog = game.dialog();
    ASSERT_TRUE(dialog.has_value()) << game.process().stderr_text();
    EXPECT_EQ(window_class(x.display_name(), *dialog), kClass);
    ASSERT_TRUE(game.start_windowed());
    const auto display = x.wait_for_window_of_pid(game.process().pid(), kTimeoutMs);
    ASSERT_TRUE(display.has_value());

    EXPECT_EQ(window_class(x.display_name(), *display), kClass);
    EXPECT_EQ(x.window_name(*display), "") << "the display window has no title of its own";
    const std::vector<std::uint32_t> expected = green_tank_icon();
    ASSERT_EQ(expected.size(), 2u + 50 * 50);
    EXPECT_TRUE(window_icon(x.display_name(), *display) == expected) << "not the green tank";

    // The menu entry names the same class, so a task bar matches the window to it.
    EXPECT_NE(file_text(DESKTOP_ENTRY_IN).find("\nStartupWMClass=" + kClass.second + "\n"),
              std::string::npos);

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

TEST_F(IdentityTest, AMessageBoxIsTitledBrakmoor) {
    GameCopy copy(BRAKMOOR_GAME_PATH);
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(x.tap_key("3"));
    const auto box = game.message_box();
    ASSERT_TRUE(box.has_value()) << game.process().stderr_text();
    EXPECT_EQ(x.window_name(*box), "Brakmoor");
    EXPECT_EQ(window_class(x.display_name(), *box), kClass);
    ASSERT_TRUE(game.close_message_box(*box));
    EXPECT_TRUE(game.ends_with(platform::exit_status::map_unreadable));
}

}  // namespace
}  // namespace flowgame
