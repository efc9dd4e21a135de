// Watching a replay in the flow: the viewer's keys and the caption.
#include "flow/replay_viewing.h"

#include <cstdio>

#include "flow/screen_pads.h"
#include "platform/display.h"
#include "platform/keyboard.h"

replay::ViewerKeys read_viewer_keys() {
    namespace key = platform::key;
    replay::ViewerKeys keys;
    // screen_pressed reads Space and Start on every pad slot, so either one pauses, turned into a
    // count of 0 or 1.
    keys.pause = screen_pressed(key::space, platform::PadButton::start) ? 1 : 0;
    // Right and Left are read as held, not as counted presses, so both can be true in the same
    // frame.
    keys.fast = platform::key_is_down(key::right) != 0;
    keys.slow = platform::key_is_down(key::left) != 0;
    // These are counts of presses since the last read: two quick Page Up presses within one
    // display frame give back 2.
    keys.step = platform::key_hit_count(key::period);
    keys.restart = platform::key_hit_count(key::home);
    keys.back = platform::key_hit_count(key::page_up);
    keys.forward = platform::key_hit_count(key::page_down);
    return keys;
}

std::string replay_time(std::uint32_t frames) {
    // Frames are cut to whole seconds: 3659 frames make 60 seconds, "01:00". Past 99 minutes %02u
    // simply prints more digits.
    const std::uint32_t seconds = frames / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
    return text;
}

std::string replay_caption(std::uint32_t played, std::uint32_t frames, replay::ViewerSpeed speed, bool paused) {
    std::string caption = "REPLAY  " + replay_time(played) + " / " + replay_time(frames);
    if (speed == replay::ViewerSpeed::fast) caption += "  4x";
    if (speed == replay::ViewerSpeed::slow) caption += "  1/4x";
    if (paused) caption += "  PAUSED";
    return caption;
}

void draw_replay_caption(const std::string& caption) {
    constexpr int kGlyphWidth = 8;
    // Centring assumes 8-pixel glyphs: the 21-character "REPLAY  00:12 / 01:05" is 168 pixels
    // wide, so x is half the display width minus 84.
    const float x = static_cast<float>(platform::kDisplayWidth / 2 - static_cast<int>(caption.size()) * kGlyphWidth / 2);
    const float y = static_cast<float>(kReplayCaptionTop);
    platform::set_draw_color(0, 0, 0);
    // The shadow is drawn first, so the yellow text lands on top of it.
    platform::draw_text(caption, x + 1.0f, y + 1.0f);
    platform::set_draw_color(255, 255, 0);
    platform::draw_text(caption, x, y);
    platform::set_draw_color(255, 255, 255);
}
