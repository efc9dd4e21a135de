// The real game in a window under Xvfb, played through its screens as the players would.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "flow_game.h"
#include "platform/image.h"
#include "platform/process.h"

namespace flowgame {
namespace {

class FlowGameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }
    xtest::XServer x;
};

// Cells of the screenshot that differ from the map's cells drawn from the block image;
// cells under the tanks' start places and the life icons are left out.
int wrong_cells(const xtest::RgbImage& shot, const std::string& cells) {
    static const platform::ImageRef blocks = [] {
        register_embedded_images();
        return platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
    }();
    struct Box {
        int left, top, right, bottom;
    };
    constexpr Box covered[] = {{75, 275, 124, 324}, {675, 275, 724, 324}, {43, 4, 130, 19}, {667, 4, 754, 19}};
    int wrong = 0;
    for (std::size_t k = 0; k < cells.size() && k < 768; ++k) {
        const int x = 25 * static_cast<int>(k % 32), y = 25 * static_cast<int>(k / 32);
        bool hidden = false;
        for (const Box& b : covered) {
            hidden = hidden || (x <= b.right && x + 24 >= b.left && y <= b.bottom && y + 24 >= b.top);
        }
        if (hidden) continue;
        const int frame = cells[k] >= '1' && cells[k] <= '4' ? cells[k] - '1' : -1;
        bool same = true;
        for (int v = 0; v < 25 && same; ++v) {
            for (int u = 0; u < 25 && same; ++u) {
                Pixel want = kBlack;
                if (frame >= 0) {
                    const auto* p = &blocks->frames[frame][(v * 25 + u) * 4];
                    if (p[3] >= platform::kOpaqueAlpha) want = {p[0], p[1], p[2]};
                }
                same = shot.at(x + u, y + v) == want;
            }
        }
        wrong += !same;
    }
    return wrong;
}

// Started from a directory of its own, the game still finds its maps beside the executable.
TEST_F(FlowGameTest, WindowedGameDrawsTheChosenArenaAndEndsWithEsc) {
    const std::filesystem::path elsewhere = std::filesystem::temp_directory_path();
    Game game(x, BRAKMOOR_GAME_PATH, elsewhere.string());
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(x.tap_key("1"));

    const std::string cells = mapfiles::cells(mapfiles::path(BRAKMOOR_GAME_DIR, 1));
    ASSERT_EQ(cells.size(), 768u);
    const xtest::RgbImage shot = game.wait_for_screen([&](const auto& s) { return wrong_cells(s, cells) == 0; });
    EXPECT_FALSE(shot.empty()) << "arena 1 never appeared as its map file says";
    if (!shot.empty()) shot.save_png(std::string(FLOW_SHOT_DIR) + "/flow_arena1.png");

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

// Installed with cmake --install, the game runs through its bin link from anywhere and
// reads its read-only maps from beside the real executable.
TEST_F(FlowGameTest, TheInstalledGameRunsThroughItsBinLink) {
    GameCopy prefix_holder(BRAKMOOR_GAME_PATH);  // a scratch directory; the copy is not used
    const std::string prefix = prefix_holder.dir() + "/prefix";
    auto install = x.launch({CMAKE_COMMAND_PATH, "--install", BRAKMOOR_BUILD_DIR, "--prefix", prefix});
    ASSERT_NE(install, nullptr);
    auto installed = install->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(installed.has_value());
    ASSERT_EQ(installed->code, 0) << install->stdout_text() << install->stderr_text();

    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_symlink(prefix + "/bin/brakmoor"));
    EXPECT_EQ(fs::read_symlink(prefix + "/bin/brakmoor"), "../lib/brakmoor/brakmoor");
    for (const char* file : {"share/applications/brakmoor.desktop", "share/man/man6/brakmoor.6.gz",
                             "share/icons/hicolor/50x50/apps/brakmoor.png"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    }
    std::ifstream desktop(prefix + "/share/applications/brakmoor.desktop");
    const std::string entry{std::istreambuf_iterator<char>(desktop), {}};
    // The entry opens a replay a file manager hands it, and each action reaches its mode.
    EXPECT_NE(entry.find("Exec=" + prefix + "/bin/brakmoor %f\n"), std::string::npos) << entry;
    for (const std::string& action : {std::string("computer]\nName=Play against the computer\nExec=") + prefix +
                                          "/bin/brakmoor --computer\n",
                                      std::string("]\nName=Host a network game\nExec=") + prefix +
                                          "/bin/brakmoor --host\n",
                                      std::string("]\nName=Join a network game…\nExec=") + prefix +
                                          "/bin/brakmoor --join\n",
                                      std::string("]\nName=Watch the last match\nExec=") + prefix +
                                          "/bin/brakmoor --replay=last\n"}) {
        EXPECT_NE(entry.find(action), std::string::npos) << action << "\n" << entry;
    }
    const std::string map3 = prefix + "/lib/brakmoor/map3.txt";
    EXPECT_EQ(fs::status(map3).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    Game game(x, prefix + "/bin/brakmoor", fs::temp_directory_path().string());
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(x.tap_key("3"));
    const std::string cells = mapfiles::cells(map3);
    ASSERT_EQ(cells.size(), 768u);
    EXPECT_FALSE(game.wait_for_screen([&](const auto& s) { return wrong_cells(s, cells) == 0; }).empty())
        << "arena 3 never appeared as its installed map says";
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

// Cancel, the Escape key and a close request each end the game from the dialog, before any
// display opens.
TEST_F(FlowGameTest, TheDialogEndsTheGameByCancelEscapeOrClose) {
    for (const std::string way : {"Cancel", "Escape", "close"}) {
        SCOPED_TRACE(way);
        Game game(x, BRAKMOOR_GAME_PATH, "");
        ASSERT_TRUE(game.started());
        auto dialog = game.dialog();
        ASSERT_TRUE(dialog.has_value()) << game.process().stderr_text();
        if (way == "Cancel") {
            ASSERT_TRUE(game.click(*dialog, "Cancel"));
        } else if (way == "Escape") {
            ASSERT_TRUE(x.focus(*dialog));
            ASSERT_TRUE(x.tap_key("Escape"));
        } else {
            ASSERT_TRUE(x.send_close_request(*dialog));
        }
        EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
        EXPECT_EQ(game.process().stderr_text(), "");
    }
}

// Without an X server the dialog window cannot be made: the game says so and ends with a
// status of its own instead of 0.
TEST_F(FlowGameTest, NoDialogWindowEndsWithItsOwnStatus) {
    auto game = x.launch({BRAKMOOR_GAME_PATH}, "", {{"DISPLAY", ""}});
    ASSERT_NE(game, nullptr);
    auto end = game->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, platform::exit_status::no_dialog);
    EXPECT_NE(game->stderr_text().find("Unable to create window!"), std::string::npos) << game->stderr_text();
}

// A map that cannot be opened ends the game: the display closes, the message names the file
// on stderr and in a box, and the status says what went wrong.
TEST_F(FlowGameTest, AMissingMapEndsTheGameWithAMessage) {
    GameCopy copy(BRAKMOOR_GAME_PATH);
    copy.map(1, std::string(768, '2'));
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    ASSERT_TRUE(x.tap_key("2"));

    const std::optional<xtest::WindowId> box = game.message_box();
    ASSERT_TRUE(box.has_value()) << game.process().stderr_text();
    const std::string err = game.process().stderr_text();
    EXPECT_NE(err.find(copy.dir() + "/map2.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    // The display closed before the box came up.
    for (const xtest::WindowId w : x.windows_of_pid(game.process().pid())) {
        auto g = x.geometry(w);
        if (g && g->viewable) {
            EXPECT_LT(g->width, 800);
        }
    }
    ASSERT_TRUE(game.close_message_box(*box));
    EXPECT_TRUE(game.ends_with(platform::exit_status::map_unreadable));
}

// ---- Whole matches on an arena of our own: black ground and one stone in the far corner
// (a hit needs a solid block). The green tank faces right and shoots the red tank five times.

class FlowMatchTest : public FlowGameTest {
protected:
    void SetUp() override {
        FlowGameTest::SetUp();
        copy.map(1, std::string(767, '0') + "1");
        copy.map(2, std::string(767, '3') + "1");
        copy.map(3, std::string(768, '4'));
    }

    // Plays arena 1 until the game-over screen shows "Green Wins!"; returns that screen.
    xtest::RgbImage play_green_to_victory(Game& game) {
        EXPECT_TRUE(x.tap_key("1"));
        const auto red_lives = [&] {
            const xtest::RgbImage shot = game.wait_for_screen([](const auto&) { return true; });
            return shot.empty() ? -1 : life_icons(shot, false);
        };
        EXPECT_TRUE(xtest::wait_until([&] { return red_lives() == 5; }, kTimeoutMs));
        // Two clockwise turns, each seen on the screen before the next: presses read in one
        // frame would turn the tank only once.
        const auto green_tank = [](const xtest::RgbImage& s) {
            std::vector<Pixel> area;
            for (int y = 260; y < 340; ++y) {
                for (int x0 = 60; x0 < 140; ++x0) area.push_back(s.at(x0, y));
            }
            return area;
        };
        for (int turn = 0; turn < 2; ++turn) {
            const auto before = green_tank(game.wait_for_screen([](const auto&) { return true; }));
            x.tap_key("x");
            EXPECT_FALSE(game.wait_for_screen([&](const auto& s) { return green_tank(s) != before; }).empty());
        }

        const TextPicture won = TextPicture{}
                                    .text("Game Over", 0, 0, kWhite)
                                    .text("Green Wins!", 0, 10, kGreen)
                                    .text("Press 'P' to play again", 0, 30, kWhite)
                                    .text("Press 'Esc' to quit", 0, 60, kWhite);
        const auto shows_won = [&](const xtest::RgbImage& s) { return won.differences(s, 200, 80) == 0; };
        // Green drives 150 frames (300 pixels) towards red first: a bullet lives 4.5 s by the
        // clock, and from the start places a machine drawing fewer than about 30 frames a
        // second would lose it before it had crossed the arena.
        x.key_down("q");
        game.wait_for_frames(150);
        x.key_up("q");
        for (int lives = 5, shots = 0; lives > 0 && shots < 15; ++shots) {
            // Fire while driving: the forward key held across a few frames, the fire key
            // pressed once in them.
            x.key_down("q");
            x.tap_key("a");
            game.wait_for_frames(6);
            x.key_up("q");
            // The bullet crosses the arena in about two and a half seconds.
            int now = lives;
            xtest::wait_until(
                [&] {
                    const xtest::RgbImage s = game.wait_for_screen([](const auto&) { return true; });
                    if (s.empty()) return false;
                    now = shows_won(s) ? 0 : life_icons(s, false);
                    return now < lives;
                },
                8000, 100);
            if (now < lives && now > 0) {
                // The explosion lasts two seconds; the red tank cannot be hit during it.
                pause_ms(2600);
            }
            lives = now;
        }
        return game.wait_for_screen(shows_won);
    }

    GameCopy copy{BRAKMOOR_GAME_PATH};
};

TEST_F(FlowMatchTest, AWholeMatchEndsInGreensWinAndPStartsAFreshOne) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    const xtest::RgbImage won = play_green_to_victory(game);
    ASSERT_FALSE(won.empty()) << "no \"Green Wins!\" screen";
    won.save_png(std::string(FLOW_SHOT_DIR) + "/flow_green_wins.png");

    ASSERT_TRUE(x.tap_key("p"));
    const TextPicture choose = choose_map_screen();
    EXPECT_FALSE(game.wait_for_screen([&](const auto& s) { return choose.differences(s, 800, 600) == 0; }).empty());
    ASSERT_TRUE(x.tap_key("2"));
    // Arena 2 is green ground; both tanks are back with five lives.
    const xtest::RgbImage fresh = game.wait_for_screen([](const auto& s) {
        return s.at(400, 500) == Pixel{63, 166, 35};
    });
    ASSERT_FALSE(fresh.empty());
    int green = 0, red = 0;
    for (int i = 1; i <= 6; ++i) {
        green += !(fresh.at(18 * i + 25, 12) == Pixel{63, 166, 35});
        red += !(fresh.at(757 - 18 * i, 12) == Pixel{63, 166, 35});
    }
    EXPECT_EQ(green, 5);
    EXPECT_EQ(red, 5);

    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

TEST_F(FlowMatchTest, EscOnTheGameOverScreenEndsTheGame) {
    Game game(x, copy.executable(), "");
    ASSERT_TRUE(game.start_windowed());
    ASSERT_FALSE(play_green_to_victory(game).empty()) << "no \"Green Wins!\" screen";
    ASSERT_TRUE(x.tap_key("Escape"));
    EXPECT_TRUE(game.ends_with(platform::exit_status::ok));
}

}  // namespace
}  // namespace flowgame
