// Matches: the chosen arena drawn from its map, whole matches played to the game-over
// screen, and what P and Esc do there.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/image.h"
#include "platform/process.h"

namespace flowtest {
namespace {

struct Box {
    int left, top, right, bottom;  // inclusive
    bool meets(int x0, int y0, int x1, int y1) const {
        return x0 <= right && x1 >= left && y0 <= bottom && y1 >= top;
    }
};
// Where the tanks stand at the start and where their life icons are, over the arena.
constexpr Box kCovered[] = {{75, 275, 124, 324}, {675, 275, 724, 324}, {43, 4, 130, 19},
                            {667, 4, 754, 19}};

class MatchArena : public FlowTest, public ::testing::WithParamInterface<int> {};

// The shipped arenas, copied into the working directory, drawn cell by cell from the file.
TEST_P(MatchArena, IsDrawnFromItsMapFile) {
    const int n = GetParam();
    for (int m = 1; m <= 3; ++m) {
        std::filesystem::copy_file(mapfiles::path(BRAKMOOR_MAPS_DIR, m), mapfiles::path(dir_.path(), m));
    }
    const std::string cells = mapfiles::cells(mapfiles::path(dir_.path(), n));
    ASSERT_EQ(cells.size(), 768u);

    int cells_checked = 0;
    int cells_wrong = 0;
    const auto watch = [&](int frame) {
        if (frame != 2) return;
        const platform::ImageRef blocks = platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
        ASSERT_NE(blocks, nullptr);
        for (int k = 0; k < 768; ++k) {
            const int x = 25 * (k % 32), y = 25 * (k / 32);
            bool hidden = false;
            for (const Box& box : kCovered) hidden = hidden || box.meets(x, y, x + 24, y + 24);
            if (hidden) continue;
            const int frame_of_cell = cells[k] >= '1' && cells[k] <= '4' ? cells[k] - '1' : -1;
            int wrong = 0;
            for (int v = 0; v < 25; ++v) {
                for (int u = 0; u < 25; ++u) {
                    Rgb want;
                    if (frame_of_cell >= 0) {
                        const auto* p = &blocks->frames[frame_of_cell][(v * 25 + u) * 4];
                        if (p[3] >= platform::kOpaqueAlpha) want = {p[0], p[1], p[2]};
                    }
                    wrong += headless::presented_pixel(x + u, y + v) != want;
                }
            }
            ++cells_checked;
            cells_wrong += wrong != 0;
        }
    };
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}.tap(0, key::digit1 + n - 1).tap(2, key::esc), watch),
              platform::exit_status::ok);
    EXPECT_GT(cells_checked, 700);
    EXPECT_EQ(cells_wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, MatchArena, ::testing::Values(1, 2, 3),
                         [](const auto& map) { return "Map" + std::to_string(map.param); });

// Draws `path` as the match start places it: opaque pixels in their colour over black.
int wrong_pixels(const char* path, int left, int top) {
    const platform::ImageRef image = platform::load_image(path, -1);
    if (!image) return -1;
    int wrong = 0;
    for (int v = 0; v < image->height; ++v) {
        for (int u = 0; u < image->width; ++u) {
            const auto* p = &image->frames[0][(static_cast<std::size_t>(v) * image->width + u) * 4];
            const Rgb want = p[3] >= platform::kOpaqueAlpha ? Rgb{p[0], p[1], p[2]} : Rgb{};
            wrong += headless::presented_pixel(left + u, top + v) != want;
        }
    }
    return wrong;
}

// The first frame of a match: the green tank on the left and the red one on the right, both
// facing up, five life icons each at the top, on an arena with nothing drawn.
TEST_F(FlowTest, AMatchStartsWithBothTanksInPlace) {
    WriteMap(1, std::string(768, '0'));
    std::vector<int> wrong;
    const auto watch = [&](int frame) {
        if (frame != 2) return;
        wrong.push_back(wrong_pixels("incbin::green.png", 75, 275));
        wrong.push_back(wrong_pixels("incbin::red.png", 675, 275));
        for (int i = 1; i <= 5; ++i) {
            wrong.push_back(wrong_pixels("incbin::s_green.png", 18 * i + 25, 4));
            wrong.push_back(wrong_pixels("incbin::s_red.png", 757 - 18 * i, 4));
        }
        // Nothing else: a sixth icon's place on each side is black.
        wrong.push_back(headless::presented_pixel(18 * 6 + 25 + 1, 12) != Rgb{});
        wrong.push_back(headless::presented_pixel(757 - 18 * 6 + 1, 12) != Rgb{});
    };
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}.tap(0, key::digit1).tap(2, key::esc), watch),
              platform::exit_status::ok);
    EXPECT_EQ(wrong, std::vector<int>(14, 0));
}

// ---- Whole matches. The match arena is empty but for one solid block in the far corner:
// a hit needs at least one solid block, and nothing else gets in the bullets' way. The green
// tank turns to face right (two clockwise turns), the red one to face left; each shot is a
// press of the fire key while the forward key is held for one frame. Bullets cross the 600
// pixels between the tanks in about 142 frames and an explosion lasts 120, so a shot every
// 300 frames lands every time.

constexpr int kFirstMatchFrame = 2;  // presented frames 0 and 1 are the arena choice
constexpr int kShotSpacing = 300;

enum class Shooter { green, red, both };

void add_match(Timeline& t, Shooter who, int first_hook = kFirstMatchFrame) {
    const bool green = who != Shooter::red;
    const bool red = who != Shooter::green;
    if (green) t.tap(first_hook, key::green_right).tap(first_hook + 1, key::green_right);
    if (red) t.tap(first_hook, key::red_left).tap(first_hook + 1, key::red_left);
    for (int shot = 0; shot < 5; ++shot) {
        const int at = first_hook + 10 + kShotSpacing * shot;
        if (green) t.press(at, key::green_forward).tap(at, key::green_fire).release(at + 1, key::green_forward);
        // Red is updated after green in every frame, so its bullet is tested one frame later
        // than green's; firing one frame earlier puts both last hits in the same frame.
        const int red_at = who == Shooter::both ? at - 1 : at;
        if (red) t.press(red_at, key::red_forward).tap(red_at, key::red_fire).release(red_at + 1, key::red_forward);
    }
}

class WholeMatch : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteMap(1, std::string(767, '0') + "1");
        FillMap(2, '3');
        FillMap(3, '4');
    }

    // Plays a match and returns the presented frame number of the first game-over frame,
    // -1 when it never came. Esc there ends the program.
    int PlayToGameOver(Shooter who, Picture* first_game_over = nullptr) {
        Timeline t;
        t.tap(0, key::digit1);
        add_match(t, who);
        int game_over = -1;
        const auto watch = [&](int frame) {
            if (game_over < 0 && shows_game_over()) {
                game_over = frame;
                if (first_game_over) {
                    for (int y = 0; y < 600; ++y) {
                        for (int x = 0; x < 800; ++x) first_game_over->set(x, y, headless::presented_pixel(x, y));
                    }
                }
                headless::tap_key(key::esc);
            }
        };
        EXPECT_EQ(Run({pressed("Windowed")}, t, watch), platform::exit_status::ok);
        return game_over;
    }
};

struct Outcome {
    const char* name;
    Shooter who;
    const char* winner_line;  // null when the lives are equal
    Rgb colour;
};

class GameOver : public WholeMatch, public ::testing::WithParamInterface<Outcome> {};

TEST_P(GameOver, NamesTheWinnerInItsColour) {
    const Outcome& o = GetParam();
    Picture shown;
    const int game_over = PlayToGameOver(o.who, &shown);
    ASSERT_GT(game_over, 0) << "the match never ended";
    // The frame after the Esc press was not presented: Esc ends the screen at once.
    EXPECT_EQ(headless::frames_presented(), game_over + 1);

    Picture expected;
    expected.text("Game Over", 0, 0, kWhite);
    if (o.winner_line) expected.text(o.winner_line, 0, 10, o.colour);
    expected.text("Press 'P' to play again", 0, 30, kWhite);
    expected.text("Press 'Esc' to quit", 0, 60, kWhite);
    int wrong = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) wrong += shown.at(x, y) != expected.at(x, y);
    }
    EXPECT_EQ(wrong, 0) << "the first game-over frame is the texts on a cleared screen";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, GameOver,
    ::testing::Values(Outcome{"GreenWins", Shooter::green, "Green Wins!", kGreen},
                      Outcome{"RedWins", Shooter::red, "Red Wins!", kRed},
                      Outcome{"BothOut", Shooter::both, nullptr, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// Counts the life icons of one side in the presented frame: an icon's outer track column
// is opaque from top to bottom, and the arena of these tests is one flat colour.
int life_icons(bool left, Rgb ground) {
    int count = 0;
    for (int i = 1; i <= 6; ++i) {
        const int x = left ? 18 * i + 25 : 757 - 18 * i;
        count += headless::presented_pixel(x, 12) != ground;
    }
    return count;
}

// A digit pressed on the game-over screen stays counted, so after P the arena choice takes
// it in its first frame; the new match has fresh tanks in the new arena.
TEST_F(WholeMatch, PThenADigitStartsAFreshMatchInTheNewArena) {
    Timeline t;
    t.tap(0, key::digit1);
    add_match(t, Shooter::green);
    int game_over = -1;
    std::vector<std::string> seen;  // what each frame from the game-over screen on shows
    // The game-over screen never clears, so the one frame of the arena choice writes its
    // text over the game-over texts.
    Picture choosing;
    choosing.text("Game Over", 0, 0, kWhite);
    choosing.text("Green Wins!", 0, 10, kGreen);
    choosing.text("Press 'P' to play again", 0, 30, kWhite);
    choosing.text("Press 'Esc' to quit", 0, 60, kWhite);
    choosing.text("Choose map (1-3)", 0, 0, kWhite);
    int green_icons = -1, red_icons = -1;
    Rgb ground;
    const auto watch = [&](int frame) {
        if (game_over < 0 && shows_game_over()) {
            game_over = frame;
            headless::tap_key(key::digit3);  // read by the arena choice, not by this screen
        }
        if (game_over < 0) return;
        if (frame == game_over + 1) headless::tap_key(key::p);  // read right after this frame
        if (frame == game_over + 2) seen.push_back(choosing.differences(0, 0, 800, 600) == 0 ? "choice" : "other");
        if (frame == game_over + 3) {
            ground = headless::presented_pixel(400, 500);
            green_icons = life_icons(true, ground);
            red_icons = life_icons(false, ground);
            headless::tap_key(key::esc);
        }
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t, watch), platform::exit_status::ok);
    ASSERT_GT(game_over, 0);
    // Two game-over frames (the second read P), one frame of the choice, then the match's
    // frame and the one that read Esc.
    EXPECT_EQ(headless::frames_presented(), game_over + 5);
    EXPECT_EQ(seen, std::vector<std::string>{"choice"});
    EXPECT_EQ(ground, (Rgb{35, 63, 166})) << "arena 3";
    EXPECT_EQ(green_icons, 5);
    EXPECT_EQ(red_icons, 5);
}

// Esc seen in the very frame of the last hit: the game-over screen still comes, since only
// the match-over flag is looked at, but the quit flag stays set, so the next match ends
// before its first frame.
TEST_F(WholeMatch, EscInTheFrameOfTheLastHitStillShowsTheWinnerThenEndsTheNextMatch) {
    const int dry_run_game_over = PlayToGameOver(Shooter::green);
    ASSERT_GT(dry_run_game_over, 0);
    headless::reset();

    Timeline t;
    t.tap(0, key::digit1);
    add_match(t, Shooter::green);
    // Read by the frame after the last one presented in the match: the frame of the last hit.
    t.tap(dry_run_game_over - 1, key::esc);
    int game_over = -1;
    const auto watch = [&](int frame) {
        if (game_over < 0 && shows_game_over()) game_over = frame;
        // P is read right after the frame is shown, a digit by the next frame.
        if (game_over >= 0 && frame == game_over) headless::tap_key(key::p);
        if (game_over >= 0 && frame == game_over + 1) headless::tap_key(key::digit2);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t, watch), platform::exit_status::ok);
    EXPECT_EQ(game_over, dry_run_game_over);
    // The game-over frame that read P, two frames of the arena choice (the second one
    // chose), and no frame of the new match.
    EXPECT_EQ(headless::frames_presented(), game_over + 3);
}

}  // namespace
}  // namespace flowtest
