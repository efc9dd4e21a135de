// Keyboard polling by the game's key codes (0..255), counted from the opening of the display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The game's key codes. The key is the one that produces the character in a US layout.
namespace key {
constexpr int escape = 27;
constexpr int space = 32;
constexpr int page_up = 33;
constexpr int page_down = 34;
constexpr int home = 36;
constexpr int left = 37;      // the Left arrow
constexpr int right = 39;     // the Right arrow
constexpr int digit0 = 48;    // main-row digits are 48..57
constexpr int letter_a = 65;  // letters A..Z are 65..90
constexpr int keypad0 = 96;   // keypad digits are 96..105, never the main-row codes
constexpr int period = 190;
constexpr int slash = 191;
constexpr int right_bracket = 221;
constexpr int apostrophe = 222;
// The main-row digit n (0..9) and the letter key of an upper-case letter.
constexpr int digit(int n) { return digit0 + n; }
constexpr int letter(char upper) { return letter_a + (upper - 'A'); }
}  // namespace key

// Presses of `code` since it was last queried or the keyboard flushed, then resets that
// key's count to 0. A press is a change from up to down; each auto-repeat of a held key
// counts as one more. Takes in pending window events first, without waiting, unless an
// input frame took them in already.
int key_hit_count(int code);

// Non-zero while `code` is held. Takes in pending window events first, without waiting.
int key_is_down(int code);

// A frame that reads many keys and buttons takes in the pending window and device events
// once: begin_input_frame takes them in, and until end_input_frame every key and pad query
// reads what was taken in then instead of taking in more. Events that come meanwhile wait
// for the next look; no press is lost or counted twice.
void begin_input_frame();
void end_input_frame();

// Forgets every pending press and every held key, and every pending pad press (pads.h).
void flush_keyboard();

// The name of the key at `code`'s place, as GLFW names key positions after a US layout:
// "Z", "7", "PERIOD", "RIGHT_BRACKET", "KP_1", "F5", "LEFT_SHIFT", "SPACE", ... Empty for a
// code no key gives. A name means the same place on every keyboard, whatever it prints.
std::string key_position_name(int code);
// The code of the key whose position name is `name` (ASCII case ignored), or -1.
int key_code_named(std::string_view name);

// What the player's own keyboard layout prints on the key at each of `codes`' places, as the
// X server's layout says (GLFW's glfwGetKeyName): "w" on the US "Z" key of a French AZERTY
// layout. An empty label where the layout gives none (keys that print nothing, such as
// SPACE or the arrows). Needs an X display, but opens no window: false, with the reason in
// `why`, when none can be reached.
bool key_labels(const std::vector<int>& codes, std::vector<std::string>& labels, std::string& why);

}  // namespace platform
