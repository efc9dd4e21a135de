// The screens of a network game besides the match, and the desync record.
#include "flow/net_screens.h"

#include "platform/clock.h"
#include "platform/display.h"
#include "flow/screen_pads.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/storage.h"

namespace net_screens {

namespace {

constexpr float kLineHeight = 20.0f;

}  // namespace

void show_lines(const std::vector<std::string>& lines) {
    float y = 0.0f;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) platform::set_draw_color(170, 170, 170);
        platform::draw_text(line, 0.0f, y);
        platform::set_draw_color(255, 255, 255);
        y += kLineHeight;
        first = false;
    }
    platform::present_frame(platform::kPresentSync);
    platform::clear_frame();
}

// Any key, or any button of either pad.
bool any_key_hit() {
    bool hit = false;
    for (int code = 1; code < 256; ++code) {
        if (platform::key_hit_count(code) != 0) hit = true;
    }
    for (int slot = 0; slot < platform::kPadSlots; ++slot) {
        for (int button = 0; button < platform::kPadButtonCount; ++button) {
            if (platform::pad_hit_count(slot, static_cast<platform::PadButton>(button)) != 0) hit = true;
        }
    }
    return hit;
}

void message_screen(const std::vector<std::string>& lines, bool any_key, int close_after_ms,
                    const std::function<void()>& each_frame) {
    const int start = platform::millisecond_clock();
    // Only a key pressed while the message shows answers it: the drive keys' presses of the
    // match (read there only as held) would otherwise end it before it is seen.
    platform::flush_keyboard();
    for (;;) {
        if (each_frame) each_frame();
        if (any_key ? any_key_hit() : screen_pressed(platform::key::escape, platform::PadButton::back)) return;
        if (close_after_ms > 0 && platform::elapsed_ms(platform::millisecond_clock(), start) >= close_after_ms) {
            return;
        }
        show_lines(lines);
    }
}

std::string write_desync_record(const netplay::DesyncRecord& record) {
    // $XDG_STATE_HOME/brakmoor, else ~/.local/state/brakmoor.
    const std::string state = platform::user_base_directory("XDG_STATE_HOME", ".local/state");
    const std::string dir = state.empty() ? "" : state + "/brakmoor";
    std::string path;
    if (!dir.empty()) path = netplay::WriteDesyncRecord(record, dir);
    if (path.empty()) path = netplay::WriteDesyncRecord(record, "/tmp");
    return path;
}

}  // namespace net_screens
