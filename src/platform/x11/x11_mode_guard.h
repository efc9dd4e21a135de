// The video-mode guard: a watcher process that gives the screen its own modes back once the
// game has gone, however it went (a normal end, SIGKILL, a crash). Included by
// platform/x11 only.
#pragma once

namespace platform::x11 {

// Records the screen's size and every CRTC's mode, position, rotation and outputs, then
// starts the watcher: a process of its own, holding no X connection and none of the game's
// files, that sleeps until the game has ended and then puts back whatever differs from the
// record. Called by open_display just before full screen switches the mode; later calls do
// nothing, so the record is always the desktop the game found.
//
// Nothing changes for the game: it stays the same process with the same signals and exit
// statuses, and nothing runs per frame. When the X server has no RandR 1.3 (GLFW then
// switches no mode either) or the watcher cannot be started, the game runs unguarded.
void guard_video_modes();

}  // namespace platform::x11
