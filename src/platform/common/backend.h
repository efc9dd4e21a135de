// What the shared platform code asks of the backend linked in, and what it offers backends.
// Included by platform code only, never by the game.
#pragma once

namespace platform::backend {

// Takes in the window system's pending events without waiting, feeding key changes to the
// keyboard state below. Each backend defines it; every keyboard query calls it first.
void take_pending_events();
// What every keyboard and pad query calls first: take_pending_events, unless an input frame
// (begin_input_frame) already took them in.
void take_events_for_query();

// Keyboard state, fed by the backend. Nothing counts until the display opens.
void start_watching_keyboard();  // forgets everything and starts counting
void stop_watching_keyboard();   // when the display closes
void note_key_down(int code);    // a press, or an auto-repeat of a held key
void note_key_up(int code);
void release_all_keys();         // focus lost: every held key is up, counts kept
// Pads count presses only while the keyboard does; the keyboard's start and stop call it.
void watch_pads(bool on);

// Opens the audio device the first time it is called; later calls do nothing. Each backend
// defines it; load_sound calls it first.
void open_sound_device();
}  // namespace platform::backend

namespace platform {
struct SoundClip;
}

namespace platform::backend {
// Makes a loaded clip ready to play (its `ready`), before any match; load_sound calls it.
void make_ready(SoundClip& clip);

}  // namespace platform::backend

#include "platform/pad_reading.h"
#include "platform/pads.h"

namespace platform::backend {

// Pads, fed by the backend; `device` is the backend's own number for a pad (any
// non-negative int, never two pads at once). The shared code gives slots in the order the
// pads came and turns readings into presses. Nothing counts until the display opens.
void note_pad_connected(int device);     // a gamepad appeared; takes a free slot, else waits
void note_pad_disconnected(int device);  // it went: its slot lets go of all and is given on
void note_pad_reading(int device, const PadReading& reading);  // its state now
// The device playing in `slot`, or -1: the backend reads these each poll.
int pad_device_in_slot(int slot);
// Every pad gone at once, none waiting (the backend stops reading pads).
void forget_pads();

}  // namespace platform::backend
