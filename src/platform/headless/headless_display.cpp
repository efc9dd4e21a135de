// The headless display: an 800x600 software framebuffer drawn with the shared pixel rule,
// a clock the test sets, frames paced by moving that clock along the real schedule.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <cstdio>
#include <utility>

#include "platform/clock.h"
#include "platform/common/backend.h"
#include "platform/common/font.h"
#include "platform/common/frame_schedule.h"
#include "platform/common/pixel_rule.h"
#include "platform/display.h"
#include "platform/headless/headless_internal.h"
#include "platform/headless_control.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

// Three bytes a pixel (red, green, blue, no alpha), so each of the two buffers holds 800 x 600 x 3
// = 1,440,000 bytes.
constexpr std::size_t kSurfaceBytes = static_cast<std::size_t>(kDisplayWidth) * kDisplayHeight * 3;

// Counts HeadlessDrawable objects in being, so live_drawables lets a test see whether images let
// go of their per-frame drawables.
int g_live_drawables = 0;

// A frame drawn at least once; the real backend keeps a texture here.
struct HeadlessDrawable final : Drawable {
    HeadlessDrawable() { ++g_live_drawables; }
    ~HeadlessDrawable() override { --g_live_drawables; }
};

// One record for the whole process. Drawing writes surface and present_frame copies it to
// presented. clock_ms is the only time millisecond_clock reports; present_frame and the test's
// set_clock and advance_clock move it.
struct Display {
    bool open = false;
    int depth = 0;
    int frames = 0;
    int clock_ms = 0;
    FrameSchedule schedule;
    std::vector<std::uint8_t> surface = std::vector<std::uint8_t>(kSurfaceBytes, 0);
    std::vector<std::uint8_t> presented = std::vector<std::uint8_t>(kSurfaceBytes, 0);
    std::function<void(int)> frame_hook;
};

Display& display() {
    static Display d;
    return d;
}

// Pixels off the surface are dropped silently. (10, 2) lands at byte (2 x 800 + 10) x 3 = 4830.
void put_pixel(int sx, int sy, int r, int g, int b) {
    if (sx < 0 || sy < 0 || sx >= kDisplayWidth || sy >= kDisplayHeight) return;
    std::uint8_t* p = &display().surface[(static_cast<std::size_t>(sy) * kDisplayWidth + sx) * 3];
    p[0] = static_cast<std::uint8_t>(r);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(b);
}

// The draw colour multiplies a channel as the fixed-function pipeline does, rounded.
int modulate(int channel, int colour) { return (channel * colour + 127) / 255; }

headless::Rgb pixel_of(const std::vector<std::uint8_t>& buffer, int x, int y) {
    if (x < 0 || y < 0 || x >= kDisplayWidth || y >= kDisplayHeight) return {};
    const std::uint8_t* p = &buffer[(static_cast<std::size_t>(y) * kDisplayWidth + x) * 3];
    return {p[0], p[1], p[2]};
}

}  // namespace

int millisecond_clock() { return display().clock_ms; }

// Width, height and flags play no part, and depth is only recorded. The schedule counts from
// whatever clock the test set before the call.
int open_display(int width, int height, int depth, int hz, int flags) {
    (void)width;
    (void)height;
    (void)flags;
    Display& d = display();
    d.open = true;
    d.depth = depth;
    reset_draw_state();
    clear_frame();
    backend::start_watching_keyboard();
    d.schedule.start(d.clock_ms, hz);
    return 1;
}

// The copy to presented comes before the clock moves, so a frame hook sees the frame just shown. A
// late frame leaves the clock where it is, so the clock never goes back. The hook receives a count
// from 0.
void present_frame(int sync) {
    (void)sync;
    Display& d = display();
    d.presented = d.surface;
    // Waiting for the frame's due time is moving the clock on to it.
    const std::int64_t due = d.schedule.due(d.clock_ms);
    if (due > d.clock_ms) d.clock_ms = static_cast<int>(due);
    const int frame = d.frames++;
    if (d.frame_hook) d.frame_hook(frame);
}

// No window system, so nothing shows an icon.
void set_display_icon(const ImageRef&) {}

// Only the drawing surface is cleared; the last presented frame stays readable.
void clear_frame() { std::fill(display().surface.begin(), display().surface.end(), 0); }

// A drawable is made the first time each frame is drawn, so live_drawables grows once per frame
// used, not once per call.
void draw_image(const ImageRef& image, float x, float y, int frame) {
    if (!image || frame < 0 || frame >= image->frame_count()) return;
    if (image->drawables.size() < image->frames.size()) image->drawables.resize(image->frames.size());
    if (!image->drawables[frame]) image->drawables[frame] = std::make_unique<HeadlessDrawable>();

    const DrawState& s = draw_state();
    const Coverage c = cover_frame(*image, frame, Placement{x, y, s.rotation, s.scale_x, s.scale_y});
    for (int v = 0; v < c.height; ++v) {
        for (int u = 0; u < c.width; ++u) {
            const std::uint8_t* p = &c.rgba[(static_cast<std::size_t>(v) * c.width + u) * 4];
            // Only zero alpha is skipped. Any other covered pixel is written opaque, each channel
            // multiplied by the draw colour: 200 under colour 128 gives (25600 + 127) / 255 = 100.
            if (p[3] == 0) continue;
            put_pixel(c.left + u, c.top + v, modulate(p[0], s.r), modulate(p[1], s.g),
                      modulate(p[2], s.b));
        }
    }
}

// Glyph bits are read from the high bit, 0x80 for the left column, and the draw colour is written
// as it stands rather than multiplied. At rotation 0, column 2 of row 3 of the second character
// drawn at (100, 50) has its centre at (110.5, 53.5) and sets pixel (110, 53).
void draw_text(const std::string& text, float x, float y) {
    const DrawState& s = draw_state();
    const Turn turn = turn_for(s.rotation);
    const double cs = turn.cos;
    const double sn = turn.sin;
    int pen = 0;
    for (const char ch : text) {
        const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(ch));
        if (!rows) continue;
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (!(rows[row] & (0x80 >> col))) continue;
                // The glyph pixel's centre, turned about the text's origin.
                const double u = pen + col + 0.5;
                const double v = row + 0.5;
                const double sx = x + u * cs - v * sn;
                const double sy = y + u * sn + v * cs;
                put_pixel(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)), s.r,
                          s.g, s.b);
            }
        }
        pen += kGlyphWidth;
    }
}

namespace headless {

namespace detail {
// A second close does nothing. Surface, presented frame and clock are kept so a test can inspect
// them afterwards.
void close_display() {
    Display& d = display();
    if (!d.open) return;
    d.open = false;
    backend::stop_watching_keyboard();
}

// Puts everything a test can see back to its starting state. The frame schedule is left as it is,
// since open_display starts it again.
void reset_display() {
    Display& d = display();
    d.open = false;
    d.depth = 0;
    d.frames = 0;
    d.clock_ms = 0;
    d.frame_hook = nullptr;
    std::fill(d.surface.begin(), d.surface.end(), 0);
    std::fill(d.presented.begin(), d.presented.end(), 0);
    backend::stop_watching_keyboard();
    reset_draw_state();
}
}  // namespace detail

void set_clock(int ms) { display().clock_ms = ms; }
// The sum is taken unsigned, so a step past the largest int wraps around instead of overflowing
// signed arithmetic.
void advance_clock(int ms) {
    display().clock_ms = static_cast<int>(static_cast<unsigned>(display().clock_ms) +
                                          static_cast<unsigned>(ms));
}

void press_key(int code) { backend::note_key_down(code); }
void release_key(int code) { backend::note_key_up(code); }
void tap_key(int code) {
    press_key(code);
    release_key(code);
}

void set_frame_hook(std::function<void(int)> hook) { display().frame_hook = std::move(hook); }

Rgb presented_pixel(int x, int y) { return pixel_of(display().presented, x, y); }
Rgb surface_pixel(int x, int y) { return pixel_of(display().surface, x, y); }
const std::vector<std::uint8_t>& presented_frame() { return display().presented; }

// Writes the last presented frame, not the surface being drawn, as 8-bit RGB rows packed with no
// padding (row stride 0). Returns false when the file cannot be opened or libpng reports a
// failure.
bool save_presented_png(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = kDisplayWidth;
    out.height = kDisplayHeight;
    out.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_stdio(&out, file, 0, display().presented.data(), 0, nullptr) != 0;
    std::fclose(file);
    return ok;
}

bool display_open() { return display().open; }
int display_depth() { return display().depth; }
int frames_presented() { return display().frames; }
int live_drawables() { return g_live_drawables; }

}  // namespace headless
}  // namespace platform
