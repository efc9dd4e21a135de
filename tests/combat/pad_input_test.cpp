// The pads in a tank's frame input: each pad reaches its own side's tank beside the keys,
// and a tank held by its explosion keeps its pad's presses for its first update after.
#include "combat/match.h"
#include "combat_fixture.h"

namespace combat_test {
namespace {

namespace hl = platform::headless;
using platform::PadReading;

TankInput Input(bool turn_left, bool turn_right, bool forward, bool fire) {
    return TankInput{turn_left, turn_right, forward, fire};
}

using PadInputTest = CombatTest;

TEST_F(PadInputTest, EachPadFeedsItsOwnTankAndAnExplodingTankKeepsItsPadPresses) {
    TMatch match = TMatch::Create(MakeArena({}), platform::load_image("incbin::bang.png", -1));
    hl::plug_pad(1);  // green's
    hl::plug_pad(2);  // red's
    hl::set_pad_button(1, PadReading::dpad_left, true);
    hl::set_pad_button(1, PadReading::b, true);
    hl::set_pad_button(1, PadReading::a, true);
    hl::set_pad_axis(2, PadReading::right_trigger, 1.0f);
    hl::set_pad_button(2, PadReading::x, true);
    hl::set_pad_axis(2, PadReading::left_x, 0.9f);
    match.green->exploding = 1;

    FrameInput in = match.ReadKeyboard(0);
    EXPECT_EQ(in.green, TankInput{}) << "an exploding tank reads nothing";
    EXPECT_EQ(in.red, Input(false, true, true, true));

    hl::set_pad_button(1, PadReading::dpad_left, false);
    hl::set_pad_button(1, PadReading::b, false);
    in = match.ReadKeyboard(0);
    EXPECT_EQ(in.green, TankInput{});
    EXPECT_EQ(in.red, Input(false, false, true, false)) << "presses are used up, holds stay";

    match.green->exploding = 0;
    in = match.ReadKeyboard(0);
    EXPECT_EQ(in.green, Input(true, false, true, true)) << "the presses made during the explosion";
    in = match.ReadKeyboard(0);
    EXPECT_EQ(in.green, Input(false, false, true, false));

    // A key and a pad together still make one press; the keys keep working beside the pad.
    Tap(match.green->key_right);
    hl::set_pad_button(1, PadReading::dpad_right, true);
    in = match.ReadKeyboard(0);
    EXPECT_EQ(in.green, Input(false, true, true, false));
    hl::set_pad_button(1, PadReading::a, false);
    Tap(match.green->key_left);
    EXPECT_EQ(match.ReadKeyboard(0).green, Input(true, false, false, false));
}

}  // namespace
}  // namespace combat_test
