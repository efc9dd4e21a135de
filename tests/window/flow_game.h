// Driving the real game under a private X server: starting it, getting through the dialog,
// finding its display window and reading the game's screens from screenshots. Shared by the
// flow window and full-screen tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "map_files.h"
#include "text_pixels.h"
#include "xserver.h"

namespace flowgame {

constexpr int kTimeoutMs = 60000;  // a loaded two-core machine may take seconds per step

using Pixel = xtest::RgbImage::Pixel;
constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kWhite{255, 255, 255};
constexpr Pixel kGreen{0, 255, 0};
constexpr Pixel kRed{255, 0, 0};

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The texts of a screen as the built-in font sets them, over black.
class TextPicture : public textpixels::Picture<Pixel> {
public:
    TextPicture& text(const std::string& s, int x, int y, Pixel colour) {
        Picture::text(s, x, y, colour);
        return *this;
    }
    // Pixels of `shot` inside [0, width) x [0, height) that differ from the picture.
    int differences(const xtest::RgbImage& shot, int width, int height) const {
        if (shot.width < width || shot.height < height) return width * height;
        return Picture::differences([&](int x, int y) { return shot.at(x, y); }, 0, 0, width, height);
    }
};

inline TextPicture choose_map_screen() {
    return TextPicture{}.text("Choose map (1-3)", 0, 0, kWhite);
}

// Waits for the screen of `x` to be in the given video mode.
inline bool wait_for_mode(xtest::XServer& x, int width, int height, int timeout_ms = kTimeoutMs) {
    return xtest::wait_until(
        [&] {
            const xtest::ScreenMode m = x.current_mode();
            return m.width == width && m.height == height;
        },
        timeout_ms);
}

// Life icons of one side: each icon's outer track column is opaque top to bottom, and the
// ground under the icons is plain black in the test arenas.
inline int life_icons(const xtest::RgbImage& shot, bool left) {
    int count = 0;
    for (int i = 1; i <= 6; ++i) {
        const int x = left ? 18 * i + 25 : 757 - 18 * i;
        count += !(shot.at(x, 12) == kBlack);
    }
    return count;
}

// A directory holding a copy of the game and the maps a test wants; the game finds its maps
// beside its executable, wherever it is started from.
class GameCopy {
public:
    explicit GameCopy(const std::string& game) {
        std::string pattern = (std::filesystem::temp_directory_path() / "brakmoor-game-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        std::filesystem::copy_file(game, executable());
    }
    ~GameCopy() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    GameCopy(const GameCopy&) = delete;
    GameCopy& operator=(const GameCopy&) = delete;

    std::string executable() const { return dir_ + "/brakmoor"; }
    const std::string& dir() const { return dir_; }
    void map(int n, const std::string& bytes) const { mapfiles::write(dir_, n, bytes); }

private:
    std::string dir_;
};

// One run of the game under `x`.
class Game {
public:
    Game(xtest::XServer& x, const std::string& executable, const std::string& working_dir,
         const std::vector<std::pair<std::string, std::string>>& env = {},
         const std::vector<std::string>& arguments = {})
        : x_(x), process_(x.launch(command(executable, arguments), working_dir, env)) {}

    xtest::Process& process() { return *process_; }
    bool started() const { return process_ != nullptr; }

    // Waits for the start-up dialog.
    std::optional<xtest::WindowId> dialog() { return x_.wait_for_window_by_name("Brakmoor", kTimeoutMs); }

    // Clicks a dialog button at its centre, as the dialog table places it, until the dialog
    // goes: a click that comes while the toolkit is still setting the window up can be lost.
    bool click(xtest::WindowId dialog, const std::string& button) {
        const int x = button == "Windowed" ? 50 : button == "Full Screen" ? 150 : 245;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!x_.window_exists(dialog)) return true;
            x_.click_in(dialog, x, 52);
            if (xtest::wait_until([&] { return !x_.window_exists(dialog); }, 3000)) return true;
        }
        return false;
    }

    // The display window: the game's window once the dialog has gone.
    std::optional<xtest::WindowId> display(xtest::WindowId dialog) {
        if (!xtest::wait_until([&] { return !x_.window_exists(dialog); }, kTimeoutMs)) {
            ADD_FAILURE() << "the dialog stayed";
            return {};
        }
        auto window = x_.wait_for_window_of_pid(process_->pid(), kTimeoutMs);
        if (window) {
            x_.focus(*window);
            x_.count_frames(*window);
        }
        display_ = window;
        return window;
    }

    // Screenshots of the display until `seen` holds for one; that one, or an empty image.
    // last_frame() then tells which of the game's frames it shows.
    xtest::RgbImage wait_for_screen(const std::function<bool(const xtest::RgbImage&)>& seen,
                                    int timeout_ms = kTimeoutMs) {
        xtest::RgbImage last;
        xtest::wait_until(
            [&] {
                last = x_.capture_window(*display_, last_frame_);
                return !last.empty() && seen(last);
            },
            timeout_ms, 50);
        return last.empty() || !seen(last) ? xtest::RgbImage{} : last;
    }

    // The frame the last screenshot of wait_for_screen shows, counted from the display's
    // opening: the game has drawn that many by then (-1 when there was no screenshot).
    long last_frame() const { return last_frame_; }

    // The frames the game has drawn on its display since it opened, up to now.
    long frames() { return display_ ? x_.frames_drawn(*display_) : -1; }

    // Waits until the game has drawn `count` more frames: a stretch of play measured in
    // the game's own frames, as long as a loaded machine makes it. False when they do not
    // come within `timeout_ms` (the game has stopped drawing).
    bool wait_for_frames(long count, int timeout_ms = kTimeoutMs) {
        const long now = frames();
        if (now < 0) return false;
        return xtest::wait_until([&] { return frames() >= now + count; }, timeout_ms, 10);
    }

    // Gets through the dialog with "Windowed" and waits for the arena-choice screen.
    ::testing::AssertionResult start_windowed() {
        if (auto opened = through_dialog("Windowed"); !opened) return opened;
        return arena_choice_shown();
    }

    // Gets through the dialog with "Full Screen" and waits for the arena choice in 800x600.
    ::testing::AssertionResult start_full_screen() {
        if (auto opened = through_dialog("Full Screen"); !opened) return opened;
        if (!wait_for_mode(x_, 800, 600)) return ::testing::AssertionFailure() << "the video mode was not switched";
        return arena_choice_shown();
    }

    // Waits for the message box of a fatal error: the game's one viewable window narrower
    // than the display.
    std::optional<xtest::WindowId> message_box() {
        std::optional<xtest::WindowId> box;
        xtest::wait_until(
            [&] {
                for (const xtest::WindowId w : x_.windows_of_pid(process_->pid())) {
                    auto g = x_.geometry(w);
                    if (g && g->viewable && g->width < 800) box = w;
                }
                return box.has_value();
            },
            kTimeoutMs);
        return box;
    }

    // Clicks the box's button, which sits in its lower right corner.
    ::testing::AssertionResult close_message_box(xtest::WindowId box) {
        auto g = x_.geometry(box);
        if (!g) return ::testing::AssertionFailure() << "the box has gone";
        if (!x_.click_in(box, g->width - 50, g->height - 24)) return ::testing::AssertionFailure() << "cannot click";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult ends_with(int status) {
        auto end = process_->wait_for_exit(kTimeoutMs);
        if (!end) return ::testing::AssertionFailure() << "still running";
        if (!end->exited || end->code != status) {
            return ::testing::AssertionFailure() << "ended with code " << end->code << ", signal "
                                                 << end->signal << "; " << process_->stderr_text();
        }
        return ::testing::AssertionSuccess();
    }

private:
    static std::vector<std::string> command(const std::string& executable,
                                            const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{executable};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    // Waits for the dialog, clicks `button` and waits for the display window.
    ::testing::AssertionResult through_dialog(const std::string& button) {
        if (!started()) return ::testing::AssertionFailure() << "the game did not start";
        auto d = dialog();
        if (!d) return ::testing::AssertionFailure() << "no dialog; " << process_->stderr_text();
        if (!click(*d, button)) return ::testing::AssertionFailure() << "cannot click";
        if (!display(*d)) return ::testing::AssertionFailure() << "no display; " << process_->stderr_text();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult arena_choice_shown() {
        const TextPicture choose = choose_map_screen();
        if (wait_for_screen([&](const auto& shot) { return choose.differences(shot, 800, 600) == 0; }).empty()) {
            return ::testing::AssertionFailure() << "no arena choice";
        }
        return ::testing::AssertionSuccess();
    }

    xtest::XServer& x_;
    std::unique_ptr<xtest::Process> process_;
    std::optional<xtest::WindowId> display_;
    long last_frame_ = -1;
};

}  // namespace flowgame
