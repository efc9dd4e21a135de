// Every way the program ends, with its exit status, and the start-up dialog that leads there.
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/process.h"

namespace flowtest {
namespace {

using Ends = FlowTest;

TEST_F(Ends, TheDialogIsCentredOnTheScreenWithItsGadgetsInOrder) {
    struct Screen {
        int width, height;
        const char* window;
    };
    for (const Screen screen : {Screen{1024, 768, "window:Brakmoor@362,344,300,80/1"},
                                Screen{1023, 767, "window:Brakmoor@361,343,300,80/1"},
                                Screen{301, 81, "window:Brakmoor@0,0,300,80/1"}}) {
        SCOPED_TRACE(screen.window);
        headless::reset();
        headless::set_desktop_size(screen.width, screen.height);
        EXPECT_EQ(Run({pressed("Cancel")}, Timeline{}), platform::exit_status::ok);
        const std::vector<std::string> gadgets = headless::dialog_gadgets();
        ASSERT_EQ(gadgets.size(), 5u);
        EXPECT_EQ(gadgets[0], screen.window);
        EXPECT_EQ(gadgets[1].rfind("label:", 0), 0u) << gadgets[1];
        EXPECT_NE(gadgets[1].find("@0,5,300,24/16"), std::string::npos) << gadgets[1];
        EXPECT_EQ(gadgets[2], "button:Windowed@10,40,80,24/1");
        EXPECT_EQ(gadgets[3], "button:Full Screen@105,40,90,24/1");
        EXPECT_EQ(gadgets[4], "button:Cancel@210,40,70,24/5");
    }
}

// Cancel (which the Escape key presses) and a close request end the program from the dialog;
// no display is ever opened.
TEST_F(Ends, CancelOrClosingTheDialogEndsWithoutADisplay) {
    for (const auto& event : {pressed("Cancel"), close_request()}) {
        SCOPED_TRACE(event.source.empty() ? "close request" : event.source);
        headless::reset();
        EXPECT_EQ(Run({event}, Timeline{}), platform::exit_status::ok);
        EXPECT_EQ(headless::frames_presented(), 0);
        EXPECT_TRUE(headless::notices().empty());
    }
}

// Events of other kinds, and actions from anything but the three buttons, leave the dialog
// open: the program only goes on at "Windowed" and, having gone on, shows a frame.
TEST_F(Ends, OtherDialogEventsAreIgnored) {
    const std::vector<headless::DialogEvent> dialog = {
        {0x1234, "Windowed"},                                   // not an action
        {platform::kEventGadgetAction, ""},                     // an action from nowhere
        {platform::kEventGadgetAction, "A tank duel by the Brakmoor team"},  // the label
        {platform::kEventGadgetAction, "Brakmoor"},             // the window itself
        pressed("Windowed"),
    };
    EXPECT_EQ(Run(dialog, Timeline{}.tap(0, key::esc)), platform::exit_status::ok);
    EXPECT_EQ(headless::frames_presented(), 1);
    EXPECT_EQ(headless::display_depth(), 0);
}

TEST_F(Ends, WindowedAndFullScreenOpenTheirDisplays) {
    struct Case {
        const char* button;
        int depth;
    };
    for (const Case c : {Case{"Windowed", 0}, Case{"Full Screen", 16}}) {
        SCOPED_TRACE(c.button);
        headless::reset();
        EXPECT_EQ(Run({pressed(c.button)}, Timeline{}.tap(0, key::esc)), platform::exit_status::ok);
        EXPECT_EQ(headless::display_depth(), c.depth);
        EXPECT_EQ(headless::frames_presented(), 1);
    }
}

TEST_F(Ends, ADialogWindowThatCannotBeMadeIsReportedAndEndsWithItsOwnStatus) {
    headless::fail_window_creation(true);
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}), platform::exit_status::no_dialog);
    // One box with the message, not two.
    EXPECT_EQ(headless::notices(), std::vector<std::string>{"Unable to create window!"});
    EXPECT_EQ(headless::last_fatal_message(), "Unable to create window!");
    EXPECT_TRUE(headless::dialog_gadgets().empty());
    EXPECT_EQ(headless::frames_presented(), 0);
}

// Esc on the arena-choice screen ends the program before that frame is presented.
TEST_F(Ends, EscOnTheArenaChoiceEndsAtOnce) {
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}.tap(2, key::esc)), platform::exit_status::ok);
    EXPECT_EQ(headless::frames_presented(), 3);
}

// Esc in a match lets its frame finish: updated, drawn and presented, then the end.
TEST_F(Ends, EscInAMatchCompletesItsFrame) {
    FillMap(1, '3');
    Timeline timeline;
    timeline.tap(0, key::digit1).tap(5, key::esc);
    Rgb last_cell;
    const auto watch = [&](int frame) {
        if (frame == 6) last_cell = headless::presented_pixel(400, 500);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, timeline, watch), platform::exit_status::ok);
    EXPECT_EQ(headless::frames_presented(), 7);
    EXPECT_EQ(last_cell, (Rgb{63, 166, 35})) << "the last frame shows the arena";
}

// A map that cannot be opened ends the program with a message naming it, instead of a
// match on an empty field.
TEST_F(Ends, AMapThatCannotBeOpenedEndsWithAMessageNamingIt) {
    struct Case {
        const char* name;
        int digit;
        const char* reason;
    };
    FillMap(1, '2');
    std::filesystem::create_directory(dir_.file("map3.txt"));
    for (const Case c : {Case{"missing", key::digit2, "No such file or directory"},
                         Case{"a directory", key::digit3, "Is a directory"}}) {
        SCOPED_TRACE(c.name);
        headless::reset();
        EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}.tap(0, c.digit)),
                  platform::exit_status::map_unreadable);
        const std::string message = headless::last_fatal_message();
        const std::string file = dir_.file(c.digit == key::digit2 ? "map2.txt" : "map3.txt");
        EXPECT_NE(message.find(file), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_FALSE(headless::display_open());
        // The choice frame was the last one shown; no match frame followed.
        EXPECT_EQ(headless::frames_presented(), 2);
    }
}

// A map whose solid blocks cover a tank's start would hold that tank there for the whole
// match; it is refused when the match starts, with a message naming the file, the tank and
// the cell, and the status of a map that cannot be read. A block beside the start is fine.
TEST_F(Ends, AMapWithASolidBlockOnATanksStartIsRefused) {
    struct Case {
        const char* name;
        std::size_t cell;  // counted from 0, 32 to a row
        const char* message;  // after the file's name; empty when the match plays
    };
    const Case cases[] = {
        {"on green's start", 12 * 32 + 4,
         "\": the green tank's start at (100, 300) lies on the solid block in row 13, column 5 (cell 389 "
         "of the map)"},
        {"under green's lower left", 12 * 32 + 3,
         "\": the green tank's start at (100, 300) lies on the solid block in row 13, column 4 (cell 388 "
         "of the map)"},
        {"on red's start", 11 * 32 + 28,
         "\": the red tank's start at (700, 300) lies on the solid block in row 12, column 29 (cell 381 "
         "of the map)"},
        {"two cells left of green's", 12 * 32 + 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        std::string cells(768, '0');
        cells[c.cell] = '1';
        WriteMap(1, cells);
        const int status = Run({pressed("Windowed")}, Timeline{}.tap(0, key::digit1).tap(5, key::esc));
        if (*c.message == '\0') {
            EXPECT_EQ(status, platform::exit_status::ok);
            EXPECT_GT(headless::frames_presented(), 3) << "the match was played";
            continue;
        }
        EXPECT_EQ(status, platform::exit_status::map_unreadable);
        EXPECT_EQ(headless::last_fatal_message(), "Cannot play the map \"" + dir_.file("map1.txt") + c.message);
        EXPECT_FALSE(headless::display_open());
        EXPECT_EQ(headless::frames_presented(), 2) << "no match frame";
    }
}

}  // namespace
}  // namespace flowtest
