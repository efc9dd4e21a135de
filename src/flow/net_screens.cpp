// The screens of a network game besides the match, and the desync record.
#include "flow/net_screens.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/clock.h"
#include "platform/display.h"
#include "flow/screen_pads.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

namespace net_screens {

namespace {

constexpr float kLineHeight = 20.0f;

char hex_digit(int v) { return "0123456789abcdef"[v & 15]; }

std::string hex_of(const std::vector<std::uint8_t>& samples) {
    std::string out;
    out.reserve(samples.size());
    for (const std::uint8_t s : samples) out += hex_digit(s);
    return out;
}

std::string state_directory() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        return std::string(state) + "/brakmoor";
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::string(home) + "/.local/state/brakmoor";
    }
    return "";
}

// Makes `dir` and its parents, private to the user; true when it exists afterwards.
bool make_directories(const std::string& dir) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        ::mkdir(part.c_str(), 0700);
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

std::string write_desync_record(const MatchRecord& r) {
    std::string dir = state_directory();
    if (dir.empty() || !make_directories(dir)) dir = "/tmp";
    // A name of its own, made new (never a file or link already there: /tmp is everyone's),
    // readable by the user alone.
    std::string path = dir + "/desync-" + std::to_string(::getpid()) + "-frame" + std::to_string(r.desync_frame) +
                       "-XXXXXX.txt";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return "";
    // Plain lines: each side's key samples one hex digit a frame (TankInput bits), from
    // frame 0, with the map's bytes, so the match can be played again to the frame.
    const netplay::Session& s = *r.session;
    std::ostringstream out;
    out << "brakmoor network match record\n"
        << "version " << r.version << '\n'
        << "this side " << (r.local_is_green ? "green" : "red") << '\n'
        << "arena " << r.arena_number << '\n'
        << "start clock " << r.start_clock << '\n'
        << "desync frame " << r.desync_frame << '\n'
        << "green " << hex_of(r.local_is_green ? s.LocalInputs() : s.RemoteInputs()) << '\n'
        << "red " << hex_of(r.local_is_green ? s.RemoteInputs() : s.LocalInputs()) << '\n'
        << "map bytes " << r.map.size() << '\n'
        << r.map;
    const std::string text = out.str();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (written < text.size() || !closed) {
        ::unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace net_screens
