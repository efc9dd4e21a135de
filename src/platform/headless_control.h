// Control of the headless backend, for tests and benchmarks only: a clock the test sets,
// a keyboard it presses, a scripted start-up dialog, an 800x600 framebuffer it reads, and
// a way to run the whole main program frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/pad_reading.h"

namespace platform::headless {

// Back to a fresh process: clock at 0, display closed, keyboard unwatched, no pads, draw
// state default, framebuffer black, no dialog script, no frame hook, nothing noted or warned,
// no data home, no sound played and sound unmuted. Embedded files
// stay registered (the registry only grows).
void reset();

// The directory user_data_home answers, where the game keeps its saves; with none set (the
// default) it answers none, so a test never writes into the home of whoever runs it.
void set_data_home(const std::string& path);

// The millisecond clock.
void set_clock(int ms);
void advance_clock(int ms);

// Keys, by the game's codes. A press counts only while the display is open.
void press_key(int code);    // up to down (or an auto-repeat when already down)
void release_key(int code);
void tap_key(int code);      // press then release

// Gamepads, by a number of the test's choosing (the backend's device number). A plugged
// pad rests (no button, sticks centred, triggers let go) until set; the game reads its
// state as it is when a query takes in pending events, as the real backend does.
void plug_pad(int pad);   // connected: takes a free slot, else waits for one
void pull_pad(int pad);   // disconnected: its slot lets go and passes to a waiting pad
void set_pad(int pad, const PadReading& reading);
void set_pad_button(int pad, PadReading::Button button, bool down);
void set_pad_axis(int pad, PadReading::Axis axis, float value);

// What the start-up dialog does when the program waits on it.
struct DialogEvent {
    int kind = 0;            // platform::kEventGadgetAction, kEventWindowClose or any other
    std::string source;      // the text of the gadget that raised it ("Windowed", ...), or ""
};
// An event of this kind types its `source` into the newest text field, replacing what it
// held, and raises nothing.
constexpr int kTypeIntoField = -1;
void script_dialog(std::vector<DialogEvent> events);
// When set, create_window returns null (the dialog window cannot be made).
void fail_window_creation(bool fail);
// The screen size desktop_area reports (1024x768 unless set).
void set_desktop_size(int width, int height);

// Called inside every present_frame, after the frame is shown and the clock has moved on to
// the frame's due time; `frame` counts presented frames from 0. Keys pressed here are seen
// by the next frame's queries.
void set_frame_hook(std::function<void(int frame)> hook);

// Runs `main_program` as the process would and returns its exit status: its own return
// value, 0 from terminate_program, or the fatal path's status.
int run_program(int (*main_program)());

// The framebuffer: what the last present_frame showed, and what is being drawn now.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb presented_pixel(int x, int y);
Rgb surface_pixel(int x, int y);
// The presented frame as 800*600*3 bytes, rows top to bottom.
const std::vector<std::uint8_t>& presented_frame();
// Writes the presented frame to a PNG file (for looking at it).
bool save_presented_png(const std::string& path);

// What the program did.
bool display_open();
int display_depth();                 // as passed to open_display
int frames_presented();
std::vector<std::string> notices();  // texts shown by notify and by the fatal path
std::string last_fatal_message();    // empty when the fatal path was not taken
std::vector<std::string> warnings(); // the lines warn printed, in order
std::vector<std::string> dialog_gadgets();  // "window:Brakmoor@x,y,w,h" etc., in creation order
int live_drawables();                // frames made drawable and not yet released

// A sound that would have been heard: play_sound while unmuted, with a clip.
struct SoundPlayed {
    std::string name;  // the path the clip was loaded from ("incbin::shot1.wav")
    int x = 0;         // as passed to play_sound
    int frame = 0;     // the frame being made: frames_presented() at the request
    bool operator==(const SoundPlayed&) const = default;
};
std::vector<SoundPlayed> sounds_played();  // in the order asked for

// An engine kept running for a frame: run_engine while unmuted, with a clip.
struct EngineRun {
    int engine = 0;
    std::string name;  // the loop's path
    int x = 0;
    int frame = 0;  // frames_presented() at the call
    bool operator==(const EngineRun&) const = default;
};
std::vector<EngineRun> engines_run();  // in the order asked for

}  // namespace platform::headless
