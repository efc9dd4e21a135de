// The whole game from pads on the headless backend: a pad on each side, a match won with
// the first pad's presses, the screens answered by either pad, and the arena choice's pad
// line shown only while a pad is connected. And a network player's input: either changed
// key set and either pad drive the one tank of that side.
#include <string>

#include "flow/net_game.h"
#include "flow_fixture.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace flowtest {
namespace {

using platform::PadReading;

constexpr int kGreenPad = 10, kRedPad = 11;

// A button of `pad` held from after frame `from` to after frame `to`: the frames between
// read it down.
void hold(Timeline& t, int pad, PadReading::Button button, int from, int to) {
    t.at(from, [=] { headless::set_pad_button(pad, button, true); });
    t.at(to, [=] { headless::set_pad_button(pad, button, false); });
}

// Green, on its pad, turns right twice (the D-pad, then the stick) and fires five times
// while driving: A held for one frame with B or X pressed, a shot every 300 frames so each
// lands on red (see the whole-match tests for the timing). Red's pad does nothing.
Timeline green_pad_match() {
    Timeline t;
    t.at(0, [] { headless::plug_pad(kGreenPad); });
    t.at(0, [] { headless::plug_pad(kRedPad); });
    hold(t, kGreenPad, PadReading::x, 0, 1);  // arena 1
    hold(t, kGreenPad, PadReading::dpad_right, 2, 3);
    t.at(4, [] { headless::set_pad_axis(kGreenPad, PadReading::left_x, 0.8f); });
    t.at(5, [] { headless::set_pad_axis(kGreenPad, PadReading::left_x, 0.0f); });
    for (int shot = 0; shot < 5; ++shot) {
        const int at = 12 + 300 * shot;
        hold(t, kGreenPad, PadReading::a, at, at + 1);
        hold(t, kGreenPad, shot % 2 == 0 ? PadReading::b : PadReading::x, at, at + 1);
    }
    return t;
}

TEST_F(FlowTest, APadWinsAMatchAndEitherPadAnswersTheScreens) {
    WriteMap(1, std::string(767, '0') + "1");  // one solid block, far away: hits can happen
    FillMap(2, '3');
    int game_over = -1;
    bool green_won = false;
    Picture choosing;  // the arena choice written over the game-over screen
    choosing.text("Game Over", 0, 0, kWhite)
        .text("Green Wins!", 0, 10, kGreen)
        .text("Press 'P' to play again", 0, 30, kWhite)
        .text("Press 'Esc' to quit", 0, 60, kWhite)
        .text("Choose map (1-3)", 0, 0, kWhite)
        .text("Pad: X = 1, Y = 2, B = 3", 0, 20, kWhite);
    bool choice_shown = false;
    Rgb ground;
    // Start is pressed after the first game-over frame, so the second reads it, as P.
    const auto watch = [&](int frame) {
        if (game_over < 0 && shows_game_over()) {
            game_over = frame;
            Picture winner;
            winner.text("Green Wins!", 0, 10, kGreen);
            green_won = winner.differences(0, 16, 8 * 11, 26) == 0;
        }
        if (game_over < 0) return;
        if (frame == game_over + 1) headless::set_pad_button(kRedPad, PadReading::start, true);
        if (frame == game_over + 2) {
            choice_shown = choosing.differences(0, 0, 800, 600) == 0;
            headless::set_pad_button(kRedPad, PadReading::start, false);
            headless::set_pad_button(kGreenPad, PadReading::y, true);  // arena 2
        }
        if (frame == game_over + 4) {
            ground = headless::presented_pixel(400, 500);
            headless::set_pad_button(kRedPad, PadReading::back, true);  // Esc
        }
    };
    EXPECT_EQ(Run({pressed("Windowed")}, green_pad_match(), watch), platform::exit_status::ok);
    ASSERT_GT(game_over, 0) << "the green pad never won the match";
    EXPECT_TRUE(green_won);
    EXPECT_TRUE(choice_shown) << "Start did not lead to the arena choice with its pad line";
    EXPECT_EQ(ground, (Rgb{63, 166, 35})) << "Y did not choose arena 2";
    // Two game-over frames, two of the choice (the second reads Y), the match's first frame
    // and the one that read Back.
    EXPECT_EQ(headless::frames_presented(), game_over + 6);
}

// The pad line comes with the first pad and goes with the last.
TEST_F(FlowTest, TheArenaChoiceShowsThePadLineOnlyWhileAPadIsConnected) {
    Picture plain;
    plain.text("Choose map (1-3)", 0, 0, kWhite);
    Picture with_pad = plain;
    with_pad.text("Pad: X = 1, Y = 2, B = 3", 0, 20, kWhite);
    std::string seen;
    Timeline t;
    t.at(0, [] { headless::plug_pad(4); });
    t.at(1, [] { headless::plug_pad(5); });
    t.at(2, [] { headless::pull_pad(4); });
    t.at(3, [] { headless::pull_pad(5); });
    t.tap(4, key::esc);
    const auto watch = [&](int) {
        seen += plain.differences(0, 0, 800, 600) == 0 ? 'p' : with_pad.differences(0, 0, 800, 600) == 0 ? 'P' : '?';
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t, watch), platform::exit_status::ok);
    EXPECT_EQ(seen, "pPPPp");
}

// A network player drives the one tank of its side with either key set as keys.conf chose
// them, or either pad; keys the file took away drive nothing, and a press is used up by the
// frame that reads it.
TEST_F(FlowTest, ANetworkPlayerDrivesWithEitherChangedKeySetOrEitherPad) {
    namespace key = platform::key;
    platform::open_display(800, 600, 0, 60, 0);
    KeySet keys;
    keys.green = {key::letter('J'), key::letter('L'), key::letter('I'), key::letter('K')};
    keys.red = {key::digit(4), key::digit(6), key::digit(8), key::digit(5)};
    const auto input = [](bool turn_left, bool turn_right, bool forward, bool fire) {
        return TankInput{turn_left, turn_right, forward, fire};
    };

    headless::tap_key(key::letter('J'));
    headless::press_key(key::digit(8));
    headless::tap_key(key::digit(5));
    EXPECT_EQ(ReadEitherPlayer(keys), input(true, false, true, true)) << "one key of each set";
    EXPECT_EQ(ReadEitherPlayer(keys), input(false, false, true, false)) << "presses used up, drive held";
    headless::release_key(key::digit(8));

    // The old keys mean nothing once the file has taken them away.
    for (const int old : {key::letter('Z'), key::letter('X'), key::letter('Q'), key::letter('A'), key::period}) {
        headless::press_key(old);
    }
    EXPECT_EQ(ReadEitherPlayer(keys), TankInput{});
    for (const int old : {key::letter('Z'), key::letter('X'), key::letter('Q'), key::letter('A'), key::period}) {
        headless::release_key(old);
    }

    // Both pads: the second one turns and fires, the first drives with its trigger.
    headless::plug_pad(kGreenPad);
    headless::plug_pad(kRedPad);
    headless::set_pad_button(kRedPad, PadReading::dpad_right, true);
    headless::set_pad_button(kRedPad, PadReading::x, true);
    headless::set_pad_axis(kGreenPad, PadReading::right_trigger, 1.0f);
    EXPECT_EQ(ReadEitherPlayer(keys), input(false, true, true, true));
    EXPECT_EQ(ReadEitherPlayer(keys), input(false, false, true, false));
    headless::set_pad_axis(kGreenPad, PadReading::right_trigger, -1.0f);  // let go
    headless::set_pad_button(kGreenPad, PadReading::dpad_left, true);
    headless::set_pad_button(kGreenPad, PadReading::b, true);
    EXPECT_EQ(ReadEitherPlayer(keys), input(true, false, false, true));
}

}  // namespace
}  // namespace flowtest
