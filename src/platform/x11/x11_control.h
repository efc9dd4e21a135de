// Read-outs of the real backend for its window tests and benchmarks; the game never
// includes this.
#pragma once

namespace platform::x11 {

// Image frames that hold a texture right now. Textures are made on a frame's first draw
// and freed with their image, so a game that keeps making and dropping images (a shot's
// bullet) must leave this flat.
int live_textures();

// True when present_frame waits for the vertical retrace, false when it follows the
// millisecond schedule (always in a window).
bool paced_by_retrace();

}  // namespace platform::x11
