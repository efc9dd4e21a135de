// The keyboard and the pads as the tanks' keys.
#include "controls/controls.h"

#include "platform/keyboard.h"
#include "platform/pads.h"

KeySet KeySet::Defaults() {
    KeySet keys;
    keys.green = {platform::key::letter('Z'), platform::key::letter('X'), platform::key::letter('Q'),
                  platform::key::letter('A')};
    keys.red = {platform::key::period, platform::key::slash, platform::key::right_bracket,
                platform::key::apostrophe};
    return keys;
}

DeviceFrame::DeviceFrame() { platform::begin_input_frame(); }
DeviceFrame::~DeviceFrame() { platform::end_input_frame(); }

TankInput ReadKeySet(const TankKeys& keys) {
    // All four keys are read for every update, in this order, so a press is used up even
    // when it does nothing: several turn presses between two updates make one step, and a
    // fire press while standing still or with a bullet in flight is lost.
    TankInput input;
    input.turn_left = platform::key_hit_count(keys.left) != 0;
    input.turn_right = platform::key_hit_count(keys.right) != 0;
    input.forward = platform::key_is_down(keys.forward) != 0;
    input.fire = platform::key_hit_count(keys.fire) != 0;
    return input;
}

TankInput ReadPad(int slot) {
    TankInput input;
    input.turn_left = platform::pad_hit_count(slot, platform::PadButton::left) != 0;
    input.turn_right = platform::pad_hit_count(slot, platform::PadButton::right) != 0;
    input.forward = platform::pad_is_down(slot, platform::PadButton::a) != 0 ||
                    platform::pad_is_down(slot, platform::PadButton::right_trigger) != 0;
    const bool fire_b = platform::pad_hit_count(slot, platform::PadButton::b) != 0;
    const bool fire_x = platform::pad_hit_count(slot, platform::PadButton::x) != 0;
    input.fire = fire_b || fire_x;
    return input;
}

FrameInput ReadLocalFrame(const KeySet& keys, const TMatch& match, int clock) {
    // The pad of a tank's side joins its keys, read as the keys are (every press counted
    // until this read uses it up, held kept for the first update after an explosion), so
    // the rules cannot tell a pad from a key.
    FrameInput input;
    input.clock = clock;
    if (match.green->exploding == 0) input.green = ReadKeySet(keys.green) | ReadPad(0);
    if (match.red->exploding == 0) input.red = ReadKeySet(keys.red) | ReadPad(1);
    return input;
}

TankInput ReadEitherPlayer(const KeySet& keys) {
    return ReadKeySet(keys.green) | ReadKeySet(keys.red) | ReadPad(0) | ReadPad(1);
}
