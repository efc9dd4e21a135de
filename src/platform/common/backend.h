// What the shared platform code asks of the backend linked in, and what it offers backends.
// Included by platform code only, never by the game.
#pragma once

namespace platform::backend {

// Takes in the window system's pending events without waiting, feeding key changes to the
// keyboard state below. Each backend defines it; every keyboard query calls it first.
void take_pending_events();

// Keyboard state, fed by the backend. Nothing counts until the display opens.
void start_watching_keyboard();  // forgets everything and starts counting
void stop_watching_keyboard();   // when the display closes
void note_key_down(int code);    // a press, or an auto-repeat of a held key
void note_key_up(int code);
void release_all_keys();         // focus lost: every held key is up, counts kept

// Opens the audio device the first time it is called; later calls do nothing. Each backend
// defines it; load_sound calls it first.
void open_sound_device();

}  // namespace platform::backend
