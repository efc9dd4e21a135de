// The players' hands as the tanks' keys: each pad reaches its own side's tank beside the
// keys, a tank held by its explosion keeps its presses for its first update after, and a
// frame's look at the devices takes in their events once without losing a press.
#include "combat/match.h"
#include "combat_fixture.h"
#include "controls/controls.h"
#include "platform/pads.h"

namespace combat_test {
namespace {

namespace hl = platform::headless;
using platform::PadReading;

TankInput Input(bool turn_left, bool turn_right, bool forward, bool fire) {
    return TankInput{turn_left, turn_right, forward, fire};
}

using ControlsTest = CombatTest;

TEST_F(ControlsTest, TheDefaultKeysAreTheGamesOwn) {
    // Z X Q A for green, . / ] ' for red, by the game's key codes.
    EXPECT_EQ(KeySet::Defaults(), (KeySet{{90, 88, 81, 65}, {190, 191, 221, 222}}));
}

TEST_F(ControlsTest, EachPadFeedsItsOwnTankAndAnExplodingTankKeepsItsPadPresses) {
    TMatch match = TMatch::Create(MakeArena({}), platform::load_image("incbin::bang.png", -1));
    const KeySet keys = KeySet::Defaults();
    hl::plug_pad(1);  // green's
    hl::plug_pad(2);  // red's
    hl::set_pad_button(1, PadReading::dpad_left, true);
    hl::set_pad_button(1, PadReading::b, true);
    hl::set_pad_button(1, PadReading::a, true);
    hl::set_pad_axis(2, PadReading::right_trigger, 1.0f);
    hl::set_pad_button(2, PadReading::x, true);
    hl::set_pad_axis(2, PadReading::left_x, 0.9f);
    match.green->exploding = 1;

    FrameInput in = ReadLocalFrame(keys, match, 0);
    EXPECT_EQ(in.green, TankInput{}) << "an exploding tank reads nothing";
    EXPECT_EQ(in.red, Input(false, true, true, true));

    hl::set_pad_button(1, PadReading::dpad_left, false);
    hl::set_pad_button(1, PadReading::b, false);
    in = ReadLocalFrame(keys, match, 0);
    EXPECT_EQ(in.green, TankInput{});
    EXPECT_EQ(in.red, Input(false, false, true, false)) << "presses are used up, holds stay";

    match.green->exploding = 0;
    in = ReadLocalFrame(keys, match, 0);
    EXPECT_EQ(in.green, Input(true, false, true, true)) << "the presses made during the explosion";
    in = ReadLocalFrame(keys, match, 0);
    EXPECT_EQ(in.green, Input(false, false, true, false));

    // A key and a pad together still make one press; the keys keep working beside the pad.
    Tap(keys.green.right);
    hl::set_pad_button(1, PadReading::dpad_right, true);
    in = ReadLocalFrame(keys, match, 0);
    EXPECT_EQ(in.green, Input(false, true, true, false));
    hl::set_pad_button(1, PadReading::a, false);
    Tap(keys.green.left);
    EXPECT_EQ(ReadLocalFrame(keys, match, 0).green, Input(true, false, false, false));
}

TEST_F(ControlsTest, AFrameTakesInThePadOnceAndAPressMadeDuringItCountsInTheNext) {
    TMatch match = TMatch::Create(MakeArena({}), platform::load_image("incbin::bang.png", -1));
    const KeySet keys = KeySet::Defaults();
    hl::plug_pad(1);
    {
        const DeviceFrame devices;
        // Pressed after the frame took in the pad: this frame does not see it...
        hl::set_pad_button(1, PadReading::b, true);
        EXPECT_EQ(ReadLocalFrame(keys, match, 0).green, TankInput{});
        EXPECT_EQ(ReadLocalFrame(keys, match, 0).green, TankInput{}) << "nor does a second look in it";
    }
    {
        // ...the next one does, once.
        const DeviceFrame devices;
        EXPECT_EQ(ReadLocalFrame(keys, match, 0).green, Input(false, false, false, true));
        EXPECT_EQ(ReadLocalFrame(keys, match, 0).green, TankInput{}) << "a press is read once";
    }
    // Outside a frame every query takes in what came, as the screens read keys.
    hl::set_pad_button(1, PadReading::b, false);
    hl::set_pad_button(1, PadReading::x, true);
    EXPECT_EQ(ReadLocalFrame(keys, match, 0).green, Input(false, false, false, true));
}

}  // namespace
}  // namespace combat_test
