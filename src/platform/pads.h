// Gamepads: up to two, read as the game's own buttons, counted like keys.
#pragma once

namespace platform {

// A pad plays in a slot: the first pad connected takes slot 0 (the green tank's), the
// second slot 1 (the red tank's). A pad connected while both slots are held waits and takes
// the first slot that frees. A pad pulled out gives its slot up at once and lets go of
// everything it held; presses it made and nobody read yet stay counted.
constexpr int kPadSlots = 2;

// The buttons the game reads, by where they are on a gamepad of the usual layout (A at the
// bottom of the four face buttons, B right of it, X left, Y on top). `left` and `right`
// are the D-pad's or the left stick's push that way: one push is one press, however long
// it is held (no repeat), and the stick must come back towards the centre before it pushes
// again. `right_trigger` is the right trigger pulled past half way.
enum class PadButton { a, b, x, y, back, start, left, right, right_trigger };
constexpr int kPadButtonCount = 9;

// Presses of `button` on the pad in `slot` since that button of that slot was last queried
// or the pads flushed, then resets that count to 0: the meaning key_hit_count has. A press
// is a change from up to down between two readings of the pad. 0 for a slot without a pad,
// and before the display opens. Takes in pending window and device events first, without
// waiting; a pad is read then, on the real backend at most once a millisecond (a frame's
// queries share one reading), on the headless one at every query.
int pad_hit_count(int slot, PadButton button);

// Non-zero while `button` is held on the pad in `slot`. Takes in pending events first.
int pad_is_down(int slot, PadButton button);

// True while a pad plays in `slot`. Takes in pending events first.
bool pad_connected(int slot);

// Forgets every pending pad press. What a pad holds stays held: it is read from the pad
// itself, and a button held through the flush is not pressed again by it.
void flush_pads();

}  // namespace platform
