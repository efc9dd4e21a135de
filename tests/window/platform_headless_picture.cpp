/*
 * Builds the reference picture by drawing a scene on a freshly reset headless display, presenting
 * it plus any overdrawn frames, and returning the last presented bytes.
 */
#include "platform_headless_picture.h"

#include "platform/display.h"
#include "platform/headless_control.h"

std::vector<std::uint8_t> headless_picture(scene::Kind kind, int frames_over) {
    platform::headless::reset();
    platform::open_display(800, 600, 0, 60, 0);
    scene::load_images();
    scene::draw(kind);
    platform::present_frame(-1);
    // No frame is cleared between presents, so with frames_over 2 the result is the first frame
    // with frames 1 and 2 drawn on top.
    for (int frame = 1; frame <= frames_over; ++frame) {
        scene::draw_over(kind, frame);
        platform::present_frame(-1);
    }
    return platform::headless::presented_frame();
}
