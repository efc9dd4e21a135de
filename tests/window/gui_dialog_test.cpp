// The start-up dialog over FLTK on a 1024x768 Xvfb, driven as a player would: its place and
// title, its buttons, Escape, the close request, the event queue's limit, the message box.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "xserver.h"

namespace {

constexpr int kTimeoutMs = 30000;

class GuiDialogTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << x.error(); }

    // Starts the dialog program and waits until its window is on screen and its loop runs.
    void open_dialog(const std::string& mode = "") {
        std::vector<std::string> argv{GUI_DIALOG_PATH};
        if (!mode.empty()) argv.push_back(mode);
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

    xtest::RgbImage shot = x.capture_window(window);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot.save_png(std::string(GUI_SHOT_DIR) + "/gui_dialog.png"));
    // Each button's frame starts and ends on the columns the dialog table gives; the
    // window's plain background lies just outside.
    const auto background = shot.at(150, 76);
    struct Button {
        const char* name;
        int x, width;
    };
    for (const Button& b : {Button{"Windowed", 10, 80}, Button{"Full Screen", 105, 90},
                            Button{"Cancel", 210, 70}}) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(shot.at(b.x - 1, 52), background);
        EXPECT_NE(shot.at(b.x, 52), background);
        EXPECT_NE(shot.at(b.x + b.width - 1, 52), background);
        EXPECT_EQ(shot.at(b.x + b.width, 52), background);
        EXPECT_EQ(shot.at(b.x + b.width / 2, 39), background);  // above the top edge at 40
        EXPECT_NE(shot.at(b.x + b.width / 2, 40), background);
        EXPECT_NE(shot.at(b.x + b.width / 2, 63), background);  // bottom edge at 40 + 24 - 1
        EXPECT_EQ(shot.at(b.x + b.width / 2, 64), background);
    }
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
    open_dialog("--linger");
    const xtest::RgbImage before = x.capture_root();
    const auto root_background = before.at(5, 760);
    ASSERT_NE(before.at(362 + 150, 344 + 76), root_background);  // the dialog is drawn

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
    open_dialog("--other");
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
    open_dialog("--burst");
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
