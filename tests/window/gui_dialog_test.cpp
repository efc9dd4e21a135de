// The start-up dialog over FLTK on a 1024x768 Xvfb, driven as a player would: its place and
// title, its buttons, Escape, the close request, the event queue's limit, the message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "platform/process.h"
#include "xserver.h"

namespace {

constexpr int kTimeoutMs = 30000;

class GuiDialogTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }

    // Starts the dialog program and waits until its window is on screen and its loop runs.
    void open_dialog(const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv{GUI_DIALOG_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        dialog = x.launch(argv);
        ASSERT_NE(dialog, nullptr);
        auto found = x.wait_for_window_by_name("Brakmoor", kTimeoutMs);
        ASSERT_TRUE(found.has_value()) << dialog->stderr_text();
        window = *found;
        ASSERT_TRUE(dialog->wait_for_stdout("ready", kTimeoutMs)) << dialog->stderr_text();
    }

    // The program ended normally, having printed `tail` last, and its window is gone.
    void expect_end(const std::string& tail) {
        auto status = dialog->wait_for_exit(kTimeoutMs);
        ASSERT_TRUE(status.has_value()) << "still running; printed: " << dialog->stdout_text();
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0) << dialog->stderr_text();
        const std::string out = dialog->stdout_text();
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
        EXPECT_FALSE(x.window_exists(window));
    }

    xtest::XServer x;
    std::unique_ptr<xtest::Process> dialog;
    xtest::WindowId window = 0;
};

TEST_F(GuiDialogTest, ClientAreaIsCentredAndTitled) {
    open_dialog();
    auto g = x.geometry(window);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->x, 362);
    EXPECT_EQ(g->y, 344);
    EXPECT_EQ(g->width, 300);
    EXPECT_EQ(g->height, 80);
    EXPECT_EQ(x.window_name(window), "Brakmoor");
    EXPECT_NE(dialog->stdout_text().find("desktop 1024 768\n"), std::string::npos);

    // Each button's frame starts and ends on the columns and rows the dialog table gives;
    // the window's plain background lies just outside. FLTK draws once its loop runs, a
    // moment after the window is mapped, so look until the frames are there.
    struct Button {
        const char* name;
        int x, width;
    };
    const Button buttons[] = {{"Windowed", 10, 80}, {"Full Screen", 105, 90}, {"Cancel", 210, 70}};
    auto frames_in_place = [&](const xtest::RgbImage& shot, bool report) {
        const auto background = shot.at(150, 76);
        int wrong = 0;
        auto check = [&](bool is_background, int px, int py, const char* name) {
            if ((shot.at(px, py) == background) == is_background) return;
            ++wrong;
            if (report) ADD_FAILURE() << name << ": pixel " << px << "," << py << " should "
                                      << (is_background ? "" : "not ") << "be background";
        };
        for (const Button& b : buttons) {
            check(true, b.x - 1, 52, b.name);
            check(false, b.x, 52, b.name);
            check(false, b.x + b.width - 1, 52, b.name);
            check(true, b.x + b.width, 52, b.name);
            check(true, b.x + b.width / 2, 39, b.name);
            check(false, b.x + b.width / 2, 40, b.name);
            check(false, b.x + b.width / 2, 63, b.name);
            check(true, b.x + b.width / 2, 64, b.name);
        }
        return wrong == 0;
    };
    xtest::RgbImage shot;
    xtest::wait_until(
        [&] {
            shot = x.capture_window(window);
            return !shot.empty() && frames_in_place(shot, false);
        },
        kTimeoutMs, 50);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot.save_png(std::string(GUI_SHOT_DIR) + "/gui_dialog.png"));
    frames_in_place(shot, true);
    ASSERT_TRUE(x.click_in(window, 245, 52));
    expect_end("outcome cancel\nfreed\n");
}

TEST_F(GuiDialogTest, EachButtonEndsTheDialogWithItsOwnOutcome) {
    struct Case {
        const char* button;
        int x, y;  // a point inside the button, near a corner
        const char* tail;
    };
    const Case cases[] = {
        {"Windowed", 12, 42, "event 0x2001 Windowed\noutcome windowed\nfreed\n"},
        {"Windowed", 88, 62, "event 0x2001 Windowed\noutcome windowed\nfreed\n"},
        {"Full Screen", 107, 42, "event 0x2001 Full Screen\noutcome fullscreen\nfreed\n"},
        {"Full Screen", 193, 62, "event 0x2001 Full Screen\noutcome fullscreen\nfreed\n"},
        {"Cancel", 212, 42, "event 0x2001 Cancel\noutcome cancel\nfreed\n"},
        {"Cancel", 278, 62, "event 0x2001 Cancel\noutcome cancel\nfreed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        open_dialog();
        ASSERT_TRUE(x.click_in(window, c.x, c.y));
        expect_end(c.tail);
    }
}

TEST_F(GuiDialogTest, EscapePressesCancel) {
    open_dialog();
    ASSERT_TRUE(x.focus(window));
    ASSERT_TRUE(x.tap_key("Escape"));
    expect_end("ready\nevent 0x2001 Cancel\noutcome cancel\nfreed\n");
}

TEST_F(GuiDialogTest, CloseRequestRaisesWindowCloseFromTheWindow) {
    open_dialog();
    ASSERT_TRUE(x.send_close_request(window));
    expect_end("ready\nevent 0x4003 window\noutcome close\nfreed\n");
}

// Freeing the window takes it off the screen at once, not when the program ends: the game
// goes on to open its display.
TEST_F(GuiDialogTest, FreedWindowLeavesTheScreenWhileTheProgramRuns) {
    open_dialog({"--linger"});
    const auto root_background = x.capture_root().at(5, 760);
    ASSERT_TRUE(xtest::wait_until(  // the dialog is drawn
        [&] { return x.capture_root().at(362 + 150, 344 + 76) != root_background; }, kTimeoutMs,
        50));

    ASSERT_TRUE(x.click_in(window, 50, 52));
    ASSERT_TRUE(dialog->wait_for_stdout("lingering\n", kTimeoutMs)) << dialog->stdout_text();
    EXPECT_TRUE(dialog->running());
    EXPECT_FALSE(x.window_exists(window));
    const xtest::RgbImage after = x.capture_root();
    for (auto [px, py] : {std::pair{362, 344}, {362 + 150, 344 + 76}, {362 + 299, 344 + 79}}) {
        EXPECT_EQ(after.at(px, py), root_background) << px << "," << py;
    }
    ASSERT_EQ(kill(dialog->pid(), SIGUSR1), 0);
    expect_end("outcome windowed\nfreed\nlingering\n");
}

TEST_F(GuiDialogTest, OtherEventsLeaveTheDialogOpen) {
    open_dialog({"--other"});
    ASSERT_TRUE(x.focus(window));
    ASSERT_TRUE(x.click_in(window, 292, 12));  // the extra button: an action from elsewhere
    ASSERT_TRUE(x.tap_key("1"));               // keys other than Escape raise nothing
    ASSERT_TRUE(x.tap_key("a"));
    ASSERT_TRUE(x.click_in(window, 20, 12));   // the label
    ASSERT_TRUE(x.click_in(window, 150, 75));  // the window's bare background
    ASSERT_TRUE(x.click_in(window, 97, 52));   // the gap between two buttons
    // X delivers in order, so anything the clicks above raised comes before Cancel's event.
    ASSERT_TRUE(x.click_in(window, 245, 52));
    expect_end("ready\nevent 0x2001 Other\nignored\nevent 0x2001 Cancel\noutcome cancel\nfreed\n");
}

// 300 close requests arrive while the program is not looking; the queue keeps the first
// 256 and drops the rest, and the button press behind them too. A press made once the
// queue has room again ends the dialog.
TEST_F(GuiDialogTest, FullQueueDropsNewEvents) {
    open_dialog({"--burst"});
    ASSERT_TRUE(x.click_in(window, 150, 52));  // the program takes this one...
    ASSERT_TRUE(dialog->wait_for_stdout("waiting", kTimeoutMs));  // ...then stops looking
    ASSERT_TRUE(x.send_close_request(window, 300));
    ASSERT_TRUE(x.click_in(window, 50, 52));
    ASSERT_TRUE(x.sync_input());
    ASSERT_EQ(kill(dialog->pid(), SIGUSR1), 0);

    ASSERT_TRUE(dialog->wait_for_stdout("closes 256\n", kTimeoutMs)) << dialog->stdout_text();
    ASSERT_TRUE(x.click_in(window, 50, 52)) << "the first press should have been dropped:\n"
                                            << dialog->stdout_text();
    expect_end("closes 256\ncloses before press 256\nfreed\n");
}

TEST_F(GuiDialogTest, MessageBoxShowsCloseAndReturnsWhenClicked) {
    for (const char* serious : {"0", "1"}) {
        SCOPED_TRACE(std::string("serious ") + serious);
        dialog = x.launch({GUI_DIALOG_PATH, "--notify", "Unable to create window!", serious});
        ASSERT_NE(dialog, nullptr);
        auto box = x.wait_for_window_of_pid(dialog->pid(), kTimeoutMs);
        ASSERT_TRUE(box.has_value()) << dialog->stderr_text();
        EXPECT_TRUE(dialog->running());  // the box is modal: notify has not returned
        auto g = x.geometry(*box);
        ASSERT_TRUE(g.has_value());
        xtest::RgbImage shot = x.capture_window(*box);
        EXPECT_TRUE(shot.save_png(std::string(GUI_SHOT_DIR) + "/gui_notify_" + serious + ".png"));
        // FLTK puts its single button in the box's bottom-right corner.
        ASSERT_TRUE(x.click_in(*box, g->width - 50, g->height - 24));
        auto status = dialog->wait_for_exit(kTimeoutMs);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->code, 0);
        EXPECT_EQ(dialog->stdout_text(), "returned\n");
    }
}

// FLTK reads "@name" as a symbol and "&x" in a button as a shortcut mark; the game's texts
// must show whole. Each text is compared with one of about the same width that has plain
// letters in place of the markup characters: swallowed text would make it far shorter.
TEST_F(GuiDialogTest, TextsWithMarkupCharactersShowWhole) {
    const std::string marked = "score@home & @-> then more words";
    const std::string plain = "scoreWhome W W-> then more words";

    // The rightmost inked column of the credit line, once two looks agree.
    auto credit_ink_end = [&](const std::string& text) {
        open_dialog({"--label", text});
        int end = -1, previous = -2;
        xtest::wait_until(
            [&] {
                previous = end;
                xtest::RgbImage shot = x.capture_window(window);
                const auto background = shot.at(150, 76);
                end = -1;
                for (int py = 5; py < 29; ++py) {
                    for (int px = 0; px < shot.width; ++px) {
                        if (shot.at(px, py) != background) end = std::max(end, px);
                    }
                }
                return end > 0 && end == previous;
            },
            kTimeoutMs, 50);
        EXPECT_TRUE(x.click_in(window, 245, 52));
        expect_end("outcome cancel\nfreed\n");
        return end;
    };
    const int plain_end = credit_ink_end(plain);
    const int marked_end = credit_ink_end(marked);
    EXPECT_GT(plain_end, 150);
    EXPECT_NEAR(marked_end, plain_end, 12);

    // The message box is as wide as its text.
    auto box_width = [&](const std::string& text) {
        dialog = x.launch({GUI_DIALOG_PATH, "--notify", text, "0"});
        EXPECT_NE(dialog, nullptr);
        auto box = x.wait_for_window_of_pid(dialog->pid(), kTimeoutMs);
        auto g = box ? x.geometry(*box) : std::nullopt;
        if (!g) {
            ADD_FAILURE() << "no message box";
            return 0;
        }
        EXPECT_TRUE(x.click_in(*box, g->width - 50, g->height - 24));
        EXPECT_TRUE(dialog->wait_for_exit(kTimeoutMs).has_value());
        return g->width;
    };
    const int plain_box = box_width("Cannot read \"/home/playerWexample/games/brakmoor/map1.txt\" W more");
    const int marked_box = box_width("Cannot read \"/home/player@example/games/brakmoor/map1.txt\" & more");
    EXPECT_GT(plain_box, 450);  // wider than FLTK's smallest box, so the text sets the width
    EXPECT_NEAR(marked_box, plain_box, 12);
}

// A message longer than a line is wrapped to at most 600 pixels, at spaces where it can and
// inside a long path where it must, and one taller than the screen gives up its middle
// lines: the box and its Close button stay on the 1024x768 screen.
TEST_F(GuiDialogTest, ALongMessageIsWrappedAndItsButtonStaysOnScreen) {
    const std::string long_path = "/home/player/" + std::string(40, 'd') + "/games/" + std::string(120, 'm') +
                                  "/brakmoor-maps-of-the-club/map1.txt";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"covered_start", "Cannot play the map \"" + long_path +
                              "\": the green tank's start at (100, 300) lies on the solid block in row 12, "
                              "column 4 (cell 356 of the map)"},
        {"words", [] {
             std::string text;
             for (int i = 0; i < 60; ++i) text += "a tank duel for two at one keyboard ";
             return text;
         }()},
        {"taller_than_the_screen", "/" + std::string(20000, 'x') + "/keys.conf: cannot be read: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = x.launch({GUI_DIALOG_PATH, "--notify", c.text, "1"});
        ASSERT_NE(dialog, nullptr);
        auto box = x.wait_for_window_of_pid(dialog->pid(), kTimeoutMs);
        ASSERT_TRUE(box.has_value()) << dialog->stderr_text();
        auto g = x.geometry(*box);
        ASSERT_TRUE(g.has_value());
        xtest::RgbImage shot = x.capture_window(*box);
        EXPECT_TRUE(shot.save_png(std::string(GUI_SHOT_DIR) + "/gui_notify_long_" + c.name + ".png"));
        // 600 pixels of text beside FLTK's icon and margins.
        EXPECT_LE(g->width, 700);
        EXPECT_GT(g->height, 60) << "the text is on more than one line";
        EXPECT_GE(g->x, 0);
        EXPECT_GE(g->y, 0);
        EXPECT_LE(g->x + g->width, 1024);
        EXPECT_LE(g->y + g->height, 768);
        // FLTK puts its single button in the box's bottom-right corner.
        ASSERT_TRUE(x.click_in(*box, g->width - 50, g->height - 24));
        auto status = dialog->wait_for_exit(kTimeoutMs);
        ASSERT_TRUE(status.has_value()) << "the Close button was not where a player can click it";
        EXPECT_EQ(status->code, 0);
        EXPECT_EQ(dialog->stdout_text(), "returned\n");
    }
}

// The X server going away under the open dialog takes the one fatal path with its own
// status, not FLTK's exit(1).
TEST_F(GuiDialogTest, LostXServerEndsThroughTheFatalPath) {
    open_dialog();
    x.kill_server();
    auto status = dialog->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, platform::exit_status::display_lost) << dialog->stderr_text();
    EXPECT_NE(dialog->stderr_text().find("connection to the X server was lost"), std::string::npos)
        << dialog->stderr_text();
}

TEST_F(GuiDialogTest, WithoutAnXServerNoWindowIsMadeAndNothingHangs) {
    dialog = x.launch({GUI_DIALOG_PATH}, "", {{"DISPLAY", ""}});
    ASSERT_NE(dialog, nullptr);
    auto status = dialog->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(dialog->stdout_text(), "desktop 0 0\nno window\n");

    dialog = x.launch({GUI_DIALOG_PATH, "--notify", "no X here", "1"}, "", {{"DISPLAY", ""}});
    ASSERT_NE(dialog, nullptr);
    status = dialog->wait_for_exit(kTimeoutMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(dialog->stdout_text(), "returned\n");
}

}  // namespace
