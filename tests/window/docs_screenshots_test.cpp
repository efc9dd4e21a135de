// The README's pictures, taken from the real game under Xvfb: the start-up dialog, the
// arena-choice screen, each arena in play and the game-over screen. Each test brings the game
// to a moment whose picture does not depend on timing and fails when any pixel differs from
// the picture committed under docs/, so the README never shows a game that no longer exists.
//
// With BRAKMOOR_UPDATE_DOCS=1 in the environment the tests write the pictures to docs/
// instead of comparing them; that is how the pictures are made after a change meant to show.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flow_game.h"
#include "xserver.h"

namespace flowgame {
namespace {

bool updating_docs() {
    const char* value = std::getenv("BRAKMOOR_UPDATE_DOCS");
    return value != nullptr && std::string(value) == "1";
}

// A committed picture, or nullopt when it is missing or does not decode.
std::optional<xtest::RgbImage> read_png(const std::string& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    xtest::RgbImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

// Pixels that differ; every pixel of the larger picture when the sizes differ.
long differing_pixels(const xtest::RgbImage& a, const xtest::RgbImage& b) {
    if (a.width != b.width || a.height != b.height) {
        return static_cast<long>(std::max(a.width, b.width)) * std::max(a.height, b.height);
    }
    long wrong = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        wrong += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
    return wrong;
}

bool same_picture(const xtest::RgbImage& a, const xtest::RgbImage& b) {
    return !a.empty() && a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

class DocsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }

    // The window's picture once it has stopped changing: two screenshots in a row, a few
    // frames apart, alike, and `ready` holding for them. Empty on timeout. The game's frames
    // are counted, so those are a few of its frames however slowly it draws; for the
    // dialog, whose frames are not, the 150 ms between screenshots stand in for them.
    xtest::RgbImage settled(xtest::WindowId window, const std::function<bool(const xtest::RgbImage&)>& ready) {
        xtest::RgbImage before, now;
        long before_frame = -1, now_frame = -1;
        const bool held = xtest::wait_until(
            [&] {
                before = now;
                before_frame = now_frame;
                now = x.capture_window(window, now_frame);
                const bool apart = now_frame < 0 || now_frame - before_frame >= 3;
                return apart && same_picture(before, now) && ready(now);
            },
            kTimeoutMs, 150);
        return held ? now : xtest::RgbImage{};
    }

    // Taps `key` and waits until the window settles on a picture other than `before`: one
    // tap, one step of the game, however slowly the game takes in its keys.
    xtest::RgbImage tap_and_settle(xtest::WindowId window, const std::string& key, const xtest::RgbImage& before) {
        if (!x.tap_key(key)) return {};
        return settled(window, [&](const xtest::RgbImage& s) { return !same_picture(s, before); });
    }

    // Writes the window's settled picture to docs/`name` when refreshing the pictures;
    // otherwise waits for the window to show exactly the committed picture. A mismatch
    // leaves the game's picture in the build tree to look at.
    ::testing::AssertionResult matches_docs(xtest::WindowId window, const std::string& name,
                                            const std::function<bool(const xtest::RgbImage&)>& ready) {
        const std::string committed = std::string(DOCS_DIR) + "/" + name;
        if (updating_docs()) {
            const xtest::RgbImage shot = settled(window, ready);
            if (shot.empty()) return ::testing::AssertionFailure() << name << ": the screen never settled";
            if (!shot.save_png(committed)) return ::testing::AssertionFailure() << "cannot write " << committed;
            return ::testing::AssertionSuccess();
        }
        const std::optional<xtest::RgbImage> want = read_png(committed);
        if (!want) {
            return ::testing::AssertionFailure()
                   << "no picture at " << committed << "; make it with BRAKMOOR_UPDATE_DOCS=1";
        }
        xtest::RgbImage shot;
        // Once the window shows the moment at all, the committed picture must follow within
        // the time a frame or two takes on a loaded machine.
        const auto capture = [&] {
            shot = x.capture_window(window);
            return !shot.empty();
        };
        if (!xtest::wait_until([&] { return capture() && ready(shot); }, kTimeoutMs, 100)) {
            return ::testing::AssertionFailure() << name << ": the screen never reached the moment";
        }
        if (xtest::wait_until([&] { return capture() && same_picture(shot, *want); }, 10000, 100)) {
            return ::testing::AssertionSuccess();
        }
        std::filesystem::create_directories(DOCS_SHOT_DIR);
        const std::string drawn = std::string(DOCS_SHOT_DIR) + "/" + name;
        shot.save_png(drawn);
        return ::testing::AssertionFailure()
               << differing_pixels(shot, *want) << " pixels of " << drawn << " (" << shot.width << "x"
               << shot.height << ") differ from " << committed << " (" << want->width << "x" << want->height
               << "); if the change is meant, refresh the pictures with BRAKMOOR_UPDATE_DOCS=1";
    }

    xtest::XServer x;
};

// The dialog as it first comes up, then the arena-choice screen after "Windowed".
TEST_F(DocsScreenshotTest, StartUpDialogAndArenaChoice) {
    Game game(x, BRAKMOOR_GAME_PATH, "");
    ASSERT_TRUE(game.started());
    const auto dialog = game.dialog();
    ASSERT_TRUE(dialog.has_value()) << game.process().stderr_text();
    // FLTK draws a moment after the window is mapped: wait until the top edge of each
    // button stands out from the window's plain background.
    const auto drawn = [](const xtest::RgbImage& s) {
        const auto background = s.at(150, 76);
        return s.width == 300 && s.height == 80 && !(s.at(50, 40) == background) &&
               !(s.at(150, 40) == background) && !(s.at(245, 40) == background);
    };
    EXPECT_TRUE(matches_docs(*dialog, "dialog.png", drawn));

    ASSERT_TRUE(game.click(*dialog, "Windowed"));
    const auto display = game.display(*dialog);
    ASSERT_TRUE(display.has_value()) << game.process().stderr_text();
    const TextPicture choose = choose_map_screen();
    EXPECT_TRUE(matches_docs(*display, "arena_choice.png",
                             [&](const xtest::RgbImage& s) { return choose.differences(s, 800, 600) == 0; }));

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(0));
}

// Each shipped arena right after it is chosen, the tanks turned to face each other. Nothing
// moves until a player drives or fires, so the picture holds still.
class DocsArenaTest : public DocsScreenshotTest, public ::testing::WithParamInterface<int> {};

TEST_P(DocsArenaTest, ArenaInPlay) {
    const int arena = GetParam();
    Game game(x, BRAKMOOR_GAME_PATH, "");
    ASSERT_TRUE(game.start_windowed());
    const auto display = x.wait_for_window_of_pid(game.process().pid(), kTimeoutMs);
    ASSERT_TRUE(display.has_value());

    const TextPicture choose = choose_map_screen();
    ASSERT_TRUE(x.tap_key(std::to_string(arena)));
    xtest::RgbImage shot = settled(*display, [&](const xtest::RgbImage& s) {
        return s.width == 800 && choose.differences(s, 800, 600) > 0;
    });
    ASSERT_FALSE(shot.empty()) << "arena " << arena << " never came up";
    // Green turns clockwise twice to face right, red anticlockwise twice to face left.
    for (const char* key : {"x", "x", "period", "period"}) {
        SCOPED_TRACE(key);
        shot = tap_and_settle(*display, key, shot);
        ASSERT_FALSE(shot.empty()) << "the tank did not turn";
    }
    EXPECT_TRUE(matches_docs(*display, "arena" + std::to_string(arena) + ".png",
                             [](const xtest::RgbImage&) { return true; }));

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(0));
}

INSTANTIATE_TEST_SUITE_P(ShippedArenas, DocsArenaTest, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "Arena" + std::to_string(param.param);
                         });

// The game-over screen after green has shot red five times on an empty arena of our own (one
// stone in the far corner, as a hit needs a solid block to be looked at). The screen holds
// only its texts on black, so it is the same however the match went.
TEST_F(DocsScreenshotTest, GameOverAfterGreenWins) {
    GameCopy copy(BRAKMOOR_GAME_PATH);
    ASSERT_FALSE(copy.dir().empty());
    copy.map(1, std::string(767, '0') + "1");
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    const auto display = x.wait_for_window_of_pid(game.process().pid(), kTimeoutMs);
    ASSERT_TRUE(display.has_value());

    ASSERT_TRUE(x.tap_key("1"));
    xtest::RgbImage shot = settled(*display, [](const xtest::RgbImage& s) { return life_icons(s, false) == 5; });
    ASSERT_FALSE(shot.empty()) << "the match never started";
    for (const char* key : {"x", "x"}) {
        shot = tap_and_settle(*display, key, shot);
        ASSERT_FALSE(shot.empty()) << "green did not turn";
    }

    const TextPicture won = TextPicture{}
                                .text("Game Over", 0, 0, kWhite)
                                .text("Green Wins!", 0, 10, kGreen)
                                .text("Press 'P' to play again", 0, 30, kWhite)
                                .text("Press 'Esc' to quit", 0, 60, kWhite);
    const auto shows_won = [&](const xtest::RgbImage& s) { return won.differences(s, 800, 600) == 0; };
    // A shot needs a drive step in the same update, and is lost while green's last bullet
    // still flies, so fire again until each hit has landed. After a hit both bullets are
    // gone; the next one crosses the arena in longer than red's explosion lasts.
    int lives = 5;
    for (int shots = 0; lives > 0 && shots < 25; ++shots) {
        x.key_down("q");
        x.tap_key("a");
        game.wait_for_frames(6);
        x.key_up("q");
        const int before = lives;
        xtest::wait_until(
            [&] {
                const xtest::RgbImage s = x.capture_window(*display);
                if (s.empty()) return false;
                lives = shows_won(s) ? 0 : std::min(before, life_icons(s, false));
                return lives < before;
            },
            6000, 100);
    }
    ASSERT_EQ(lives, 0) << "green never won";
    EXPECT_TRUE(matches_docs(*display, "game_over.png", shows_won));

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(0));
}

}  // namespace
}  // namespace flowgame
