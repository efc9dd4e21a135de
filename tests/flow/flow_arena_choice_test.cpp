// The arena-choice screen: its text, and which presses choose which arena.
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/process.h"

namespace flowtest {
namespace {

// Each test arena is one colour, so the cell colour under the picture says which one runs.
constexpr Rgb kArenaColour[] = {{}, {196, 140, 52}, {63, 166, 35}, {35, 63, 166}};

class ArenaChoice : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        FillMap(1, '2');
        FillMap(2, '3');
        FillMap(3, '4');
    }
};

TEST_F(ArenaChoice, ShowsItsTextAloneOnACleanScreen) {
    Picture expected;
    expected.text("Choose map (1-3)", 0, 0, kWhite);
    int wrong = -1;
    const auto watch = [&](int frame) {
        if (frame == 3) wrong = expected.differences(0, 0, 800, 600);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}.tap(3, key::esc), watch),
              platform::exit_status::ok);
    EXPECT_EQ(wrong, 0);
}

// Keys pressed after one frame; what the next frame chooses. All four keys are read every
// frame, 1, 2, 3 and then Esc, so the last digit read wins and Esc ends everything.
struct PressCase {
    const char* name;
    std::vector<int> keys;
    int arena;  // 0: no arena chosen
    bool ends;  // the program ends in that frame
};

class ArenaChoicePresses : public ArenaChoice, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ArenaChoicePresses, ChooseAsTheScreenReadsThem) {
    const PressCase& c = GetParam();
    Timeline timeline;
    for (const int code : c.keys) timeline.tap(0, code);
    timeline.tap(4, key::esc);  // ends the program wherever it stands by then
    Picture choosing;
    choosing.text("Choose map (1-3)", 0, 0, kWhite);
    std::vector<bool> choice_screen;
    Rgb arena_cell;
    const auto watch = [&](int frame) {
        choice_screen.push_back(choosing.differences(0, 0, 800, 600) == 0);
        if (frame == 2) arena_cell = headless::presented_pixel(400, 500);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, timeline, watch), platform::exit_status::ok);

    if (c.ends) {
        // The frame that read Esc was never presented.
        EXPECT_EQ(headless::frames_presented(), 1);
        return;
    }
    ASSERT_GE(choice_screen.size(), 3u);
    EXPECT_TRUE(choice_screen[0]);
    // The frame that made the choice is still shown, with the text.
    EXPECT_TRUE(choice_screen[1]);
    if (c.arena == 0) {
        EXPECT_TRUE(choice_screen[2]);
        EXPECT_EQ(headless::frames_presented(), 5);
    } else {
        EXPECT_FALSE(choice_screen[2]);
        EXPECT_EQ(arena_cell, kArenaColour[c.arena]);
        EXPECT_EQ(headless::frames_presented(), 6) << "Esc lets the match frame finish";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ArenaChoicePresses,
    ::testing::Values(PressCase{"One", {key::digit1}, 1, false},
                      PressCase{"Two", {key::digit2}, 2, false},
                      PressCase{"Three", {key::digit3}, 3, false},
                      PressCase{"OneAndThree", {key::digit1, key::digit3}, 3, false},
                      PressCase{"ThreeThenOne", {key::digit3, key::digit1}, 3, false},
                      PressCase{"OneAndTwo", {key::digit1, key::digit2}, 2, false},
                      PressCase{"DigitAndEsc", {key::digit2, key::esc}, 0, true},
                      PressCase{"KeypadDigits", {key::keypad1, key::keypad1 + 1, key::keypad1 + 2}, 0, false},
                      PressCase{"OtherKeys", {key::p, 48, 52, key::green_fire}, 0, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The keyboard is watched only from the opening of the display: a digit typed while the
// dialog is up chooses nothing.
TEST_F(ArenaChoice, ADigitTypedBeforeTheDisplayOpensChoosesNothing) {
    headless::tap_key(key::digit1);
    headless::press_key(key::digit2);
    Picture choosing;
    choosing.text("Choose map (1-3)", 0, 0, kWhite);
    int choice_frames = 0;
    const auto watch = [&](int) { choice_frames += choosing.differences(0, 0, 800, 600) == 0; };
    EXPECT_EQ(Run({pressed("Windowed")}, Timeline{}.tap(3, key::esc), watch),
              platform::exit_status::ok);
    EXPECT_EQ(choice_frames, 4);
    EXPECT_EQ(headless::frames_presented(), 4);
}

}  // namespace
}  // namespace flowtest
