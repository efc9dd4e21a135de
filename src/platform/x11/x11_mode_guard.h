// The video-mode guard: a watcher process that gives the screen its own modes back once the
// game has gone, however it went (a normal end, SIGKILL, a crash). Included by
// platform/x11 only.
#pragma once

namespace platform::x11 {

// Records the screen's size and every CRTC's mode, position, rotation and outputs, then
// starts the watcher: a process of its own, holding no X connection and none of the game's
// files, that sleeps until the game has ended and then gives the record back to whatever
// still shows what the game set (see note_video_modes_set). Called by open_display just
// before full screen switches the mode; later calls do nothing, so the record is always the
// desktop the game found.
//
// Nothing changes for the game: it stays the same process with the same signals and exit
// statuses, and nothing runs per frame. When the X server has no RandR 1.3 (GLFW then
// switches no mode either) or the watcher cannot be started, the game runs unguarded.
void guard_video_modes();

// Tells the watcher what the screen shows now, as the game's own setting: at the end it puts
// back only the CRTCs (and the screen size) that still show this, and leaves what someone
// else changed since. Called by open_display right after full screen has switched the mode
// (or failed to); the last call counts. Until the first, any difference from the record is
// taken for the game's, so a game killed in the middle of its switch is undone too. Does
// nothing when the game runs unguarded.
void note_video_modes_set();

}  // namespace platform::x11
