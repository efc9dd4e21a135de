// The process: start-up, the ways it ends, and the one fatal path.
#pragma once

#include <string>

namespace platform {

// Exit statuses. Every end the player chooses is 0; each failure has its own.
namespace exit_status {
constexpr int ok = 0;
constexpr int no_display = 2;       // no X display, no OpenGL context
// An argument the game does not know. It shares 2 with no_display because 2 is what every
// command-line program gives for a wrong usage; the message on stderr tells them apart.
constexpr int bad_argument = 2;
constexpr int no_dialog = 3;        // the start-up dialog window cannot be made
constexpr int map_unreadable = 4;   // a map file cannot be opened
constexpr int image_unloadable = 5; // an image does not load
constexpr int display_lost = 6;     // the X server went away
constexpr int replay_unreadable = 7; // a replay to watch cannot be used
constexpr int net_desync = 8;       // the two games of a network match computed a frame differently
// A network match that could not begin; Esc on its screens is still 0.
constexpr int net_incompatible = 9;  // the other game is another version, or computes matches differently
constexpr int net_map_refused = 10;  // the host's map cannot be played (a start on a solid block, too big)
constexpr int net_port_unusable = 11; // the host cannot take its port (in use, not allowed)
constexpr int net_no_connection = 12; // a join found no game: no such name, no answer, or the host busy
}  // namespace exit_status

// Makes the executable's directory the working directory. Called first by main().
void start_process();

// Ends the process at once with status 0. The exit-time clean-up still runs: the display
// closes and a full-screen video mode is restored.
[[noreturn]] void terminate_program();

// The one fatal path: closes the display (restoring the video mode, releasing keyboard
// and pointer), prints `message` to stderr, shows it in a message box where a box can be
// shown, and ends the process with `status`.
[[noreturn]] void fail(const std::string& message, int status);

// One line on stderr, "brakmoor: " and `message`, for a trouble the game plays on through
// (a replay that could not be kept). The headless backend keeps the lines for the test.
void warn(const std::string& message);

}  // namespace platform
