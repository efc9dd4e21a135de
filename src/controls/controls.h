// The players' hands on this machine: the keyboard's key sets and the two pads, read as the
// tanks' keys. A match reads them here only; the rules see nothing but the FrameInput made
// from them.
#pragma once

#include "combat/frame_input.h"
#include "combat/match.h"

// One player's four keys, by the game's key codes.
struct TankKeys {
    int left = 0;     // turns 45 degrees anticlockwise, once per update with a press
    int right = 0;    // turns 45 degrees clockwise
    int forward = 0;  // drives while held
    int fire = 0;     // fires on a press
    bool operator==(const TankKeys&) const = default;
};

// Both players' keys.
struct KeySet {
    TankKeys green;
    TankKeys red;
    bool operator==(const KeySet&) const = default;
    // The keys the game has always had: Z X Q A for green, . / ] ' for red.
    static KeySet Defaults();
};

// One frame's look at the devices: made at the start of a frame, it takes in the window's and
// the pads' pending events once, and every key and pad query until it ends reads what was
// taken in then. A press that comes meanwhile is counted for the next frame, never lost.
class DeviceFrame {
public:
    DeviceFrame();
    ~DeviceFrame();
    DeviceFrame(const DeviceFrame&) = delete;
    DeviceFrame& operator=(const DeviceFrame&) = delete;
};

// Reads one player's four keys, in the order a tank's update always read them, using up
// their presses.
TankInput ReadKeySet(const TankKeys& keys);
// Reads the pad in `slot` as a tank's four keys (the D-pad or left stick turns, A or the
// right trigger drives, B or X fires), using up its presses. Its presses are the pad's own,
// not keys made up for it: the keyboard keeps only what was typed.
TankInput ReadPad(int slot);

// The frame input of live play at `clock`: for each tank that is about to update, green
// first, its player's keys of `keys` and the pad of its side (slot 0 green, 1 red), read as
// ReadKeySet and ReadPad read them. A tank held by its explosion reads nothing, so its
// player's presses (key or pad) wait for its first update after.
FrameInput ReadLocalFrame(const KeySet& keys, const TMatch& match, int clock);

// The local player's input of a network frame: either key set of `keys` and either pad
// drive the one tank this side plays. Every key and button is read, so a press of any of
// them is used up now, as a tank's own read would use it.
TankInput ReadEitherPlayer(const KeySet& keys);
