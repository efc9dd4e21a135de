// Running the whole program on the headless backend: a scratch working directory holding
// the test's maps, a scripted start-up dialog, and a timeline of key presses keyed by the
// number of the frame just presented.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "flow/flow.h"
#include "platform/display.h"
#include "platform/gui.h"
#include "platform/headless_control.h"
#include "support/map_files.h"
#include "support/text_pixels.h"

namespace flowtest {

namespace headless = platform::headless;
using Rgb = headless::Rgb;

// The game's key codes.
namespace key {
constexpr int esc = 27, digit1 = 49, digit2 = 50, digit3 = 51, p = 80, keypad1 = 97;
constexpr int green_left = 90, green_right = 88, green_forward = 81, green_fire = 65;
constexpr int red_left = 190, red_right = 191, red_forward = 221, red_fire = 222;
}  // namespace key

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};

inline headless::DialogEvent pressed(const char* button) {
    return {platform::kEventGadgetAction, button};
}
inline headless::DialogEvent close_request() { return {platform::kEventWindowClose, ""}; }

// What happens after a given frame was presented; keys pressed then are seen by the next
// frame's queries. Several actions may share a frame and run in the order they were added.
class Timeline {
public:
    Timeline& at(int frame, std::function<void()> action) {
        actions_.emplace(frame, std::move(action));
        return *this;
    }
    Timeline& tap(int frame, int code) {
        return at(frame, [code] { headless::tap_key(code); });
    }
    Timeline& press(int frame, int code) {
        return at(frame, [code] { headless::press_key(code); });
    }
    Timeline& release(int frame, int code) {
        return at(frame, [code] { headless::release_key(code); });
    }
    void run(int frame) const {
        auto [first, last] = actions_.equal_range(frame);
        for (auto it = first; it != last; ++it) it->second();
    }

private:
    std::multimap<int, std::function<void()>> actions_;
};

// An 800x600 picture to compare the presented frame with.
class Picture : public textpixels::Picture<Rgb> {
public:
    // Pixels of the presented frame inside [x0, x1) x [y0, y1) that differ from this picture.
    int differences(int x0, int y0, int x1, int y1) const {
        return textpixels::Picture<Rgb>::differences(headless::presented_pixel, x0, y0, x1, y1);
    }
};

// Whether the frame just presented shows the game-over screen: "Game Over" in white in the
// top-left corner, on black. Only the rows above the winner's line are looked at.
inline bool shows_game_over() {
    Picture expected;
    expected.text("Game Over", 0, 0, kWhite);
    return expected.differences(0, 0, 9 * 8, 10) == 0;
}

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        here_.emplace(dir_.path());
        headless::reset();
        // Every match the program plays is kept as a replay: here, not in a real home.
        headless::set_data_home(data_home());
    }
    void TearDown() override {
        headless::reset();
        here_.reset();
    }

    // The data home the program keeps its replays under.
    std::string data_home() const { return dir_.path() + "/data"; }
    std::string replays_dir() const { return data_home() + "/brakmoor/replays"; }

    // Map n of the test, in the working directory where the game looks for it.
    void WriteMap(int n, const std::string& content) {
        mapfiles::write(dir_.path(), n, content);
    }
    // A map of 768 copies of one character.
    void FillMap(int n, char c) { WriteMap(n, std::string(768, c)); }

    // Runs the whole program (`program`, the two-player game unless given) with the dialog
    // answering `dialog` and `timeline` acting after each frame; `watch`, when given, looks
    // at every presented frame first. A program still running after `frame_limit` frames is
    // a fault: the test stops it and fails.
    int Run(std::vector<headless::DialogEvent> dialog, const Timeline& timeline,
            std::function<void(int)> watch = nullptr, int frame_limit = 4000,
            int (*program)() = main_program) {
        struct TooManyFrames {};
        headless::script_dialog(std::move(dialog));
        headless::set_frame_hook([&](int frame) {
            if (watch) watch(frame);
            timeline.run(frame);
            if (frame >= frame_limit) throw TooManyFrames{};
        });
        int status = -1;
        try {
            status = headless::run_program(program);
        } catch (const TooManyFrames&) {
            ADD_FAILURE() << "the program was still running after " << frame_limit << " frames";
        }
        headless::set_frame_hook(nullptr);
        return status;
    }

    ScratchDir dir_;
    std::optional<WorkingDir> here_;
};

}  // namespace flowtest
