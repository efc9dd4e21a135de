// The 800x600 display: opening it, drawing images and text, and presenting paced frames.
#pragma once

#include <string>

#include "platform/image.h"

namespace platform {

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;

// Opens the display, closing any display already open. depth 0 gives a window with an
// 800x600 drawing area; any other depth gives full screen at the first 800x600 mode whose
// refresh rounds to `hz` (else the first 800x600 mode). Sets the drawing defaults (colour
// white, rotation 0, scale 1), clears the surface, starts counting keys from now on and
// registers the exit-time clean-up that closes the display and restores the video mode.
// Returns non-zero when open. A display that cannot be opened at all (no X server, no
// OpenGL context) ends the program through the fatal path.
int open_display(int width, int height, int depth, int hz, int flags);

// Gives the display window the first frame of `image` as its icon, for task bars and window
// switchers. Called after open_display; without a display, or with a null image, nothing
// changes.
void set_display_icon(const ImageRef& image);

// Shows the frame drawn so far and paces the caller at the display's rate: the vertical
// retrace in full screen where it proved usable, else the millisecond schedule
// (16, 17, 17 ms, ...; late frames are not made up). sync is always kPresentSync from the game.
constexpr int kPresentSync = -1;
void present_frame(int sync);

// Fills the whole drawing surface with black.
void clear_frame();

// Draws `frame` of `image` with its handle at (x, y), turned by the draw rotation and
// scaled by the draw scale about the handle, sampled bilinearly; a pixel is written, fully
// opaque and multiplied by the draw colour, where the sampled alpha is at least 0.5. A
// frame outside the image's frames, or a null image, draws nothing.
void draw_image(const ImageRef& image, float x, float y, int frame);

// Draws `text` in the built-in 8x16 font, (x, y) the top-left of the first glyph cell, the
// pen advancing 8 pixels for each code 32..127; other codes are skipped without advancing.
void draw_text(const std::string& text, float x, float y);

// The draw colour multiplies every later image and text pixel (0..255 a channel).
void set_draw_color(int r, int g, int b);
// Turns every later image and text about its handle, degrees clockwise on the screen.
void set_draw_rotation(float degrees);
// Scales every later image about its handle; the game never changes it from 1.
void set_draw_scale(float scale_x, float scale_y);

struct DrawState {
    int r = 255, g = 255, b = 255;
    float rotation = 0.0f;
    float scale_x = 1.0f, scale_y = 1.0f;
};
// The draw state in force.
const DrawState& draw_state();
// Back to the defaults: white, rotation 0, scale 1. Called by open_display.
void reset_draw_state();

}  // namespace platform
