// A broken X connection: the server went away (stopped, crashed) while the game ran.
// Included by platform/x11 only.
#pragma once

namespace platform::x11 {

// From now on a broken connection to the X server ends the game at once: one line on
// stderr naming the display, and exit_status::display_lost. No exit-time clean-up runs, as
// all of it would talk to, or wait on, the dead connection. Xlib keeps one such handler for
// the whole process, so open_display calls this after GLFW and FLTK have set theirs; it
// also stops SIGPIPE, so a write to the dead server is reported here instead of killing
// the game silently.
void watch_connection();

}  // namespace platform::x11
