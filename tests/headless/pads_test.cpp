// Pads as the game reads them: slots given in the order pads come, presses counted and used
// up like keys, the stick's push with its hysteresis, the trigger, and pads pulled out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/common/pad_mappings.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

namespace {

namespace hl = platform::headless;
using platform::PadButton;
using platform::PadReading;
using platform::pad_hit_count;
using platform::pad_is_down;

// As with the keyboard, each test starts from a reset backend with a display open, because pad
// queries count nothing before the open.
class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        platform::open_display(800, 600, 0, 60, 0);
    }
    void TearDown() override { hl::reset(); }
};

TEST_F(Pads, SlotsGoInTheOrderPadsComeAndAFreedSlotPassesToTheOldestWaitingPad) {
    // Pad ids are not slots: pad 7 comes first and gets slot 0, pad 3 gets slot 1, and pad 5 finds
    // no slot left.
    hl::plug_pad(7);
    hl::plug_pad(3);
    hl::plug_pad(5);  // both slots held: waits
    hl::set_pad_button(5, PadReading::a, true);
    hl::set_pad_button(3, PadReading::b, true);
    // Pad 5's A is held, but pad 5 has no slot, so slot 0, which is pad 7, reads up.
    EXPECT_EQ(pad_is_down(0, PadButton::a), 0);
    EXPECT_EQ(pad_is_down(1, PadButton::b), 1) << "the second pad plays in slot 1";

    hl::pull_pad(7);
    EXPECT_TRUE(platform::pad_connected(0)) << "the waiting pad takes the freed slot at once";
    EXPECT_EQ(pad_is_down(0, PadButton::a), 1);
    hl::pull_pad(5);
    hl::pull_pad(3);
    EXPECT_FALSE(platform::pad_connected(0));
    EXPECT_FALSE(platform::pad_connected(1));
}

TEST_F(Pads, APressIsCountedOnceUntilReadAndAPulledPadLetsGoButKeepsItsPresses) {
    hl::plug_pad(0);
    hl::set_pad_button(0, PadReading::b, true);
    hl::set_pad_button(0, PadReading::a, true);
    EXPECT_EQ(pad_is_down(0, PadButton::a), 1);  // this query takes the reading in
    EXPECT_EQ(pad_is_down(0, PadButton::b), 1);
    EXPECT_EQ(pad_hit_count(0, PadButton::a), 1) << "held is one press, however often read";
    EXPECT_EQ(pad_hit_count(0, PadButton::a), 0);

    hl::pull_pad(0);  // B still held, its press not read yet
    // Pulling a pad lets go of its held buttons. The B press taken in by the query above still
    // counts in slot 0 and never moves to slot 1.
    EXPECT_EQ(pad_is_down(0, PadButton::b), 0);
    EXPECT_EQ(pad_hit_count(0, PadButton::b), 1);
    EXPECT_EQ(pad_hit_count(1, PadButton::b), 0);
}

// A pad is read when a query takes in pending events, as GLFW's state is on the real
// backend: a press let go before any query was never seen.
TEST_F(Pads, APadIsReadAtQueriesOnly) {
    hl::plug_pad(0);
    // X is pressed and let go with no query in between, so its press never reaches the counts.
    hl::set_pad_button(0, PadReading::x, true);
    hl::set_pad_button(0, PadReading::x, false);
    EXPECT_EQ(pad_hit_count(0, PadButton::x), 0);

    // Each round queries once while X is held and once after release, so all three presses are
    // taken in and counted.
    for (int i = 0; i < 3; ++i) {
        hl::set_pad_button(0, PadReading::x, true);
        EXPECT_EQ(pad_is_down(0, PadButton::x), 1);
        hl::set_pad_button(0, PadReading::x, false);
        EXPECT_EQ(pad_is_down(0, PadButton::x), 0);
    }
    EXPECT_EQ(pad_hit_count(0, PadButton::x), 3);
}

TEST_F(Pads, NothingCountsBeforeTheDisplayOpensAndTheFlushForgetsPressesNotHolds) {
    // This undoes SetUp's open_display, so the queries before the next open see nothing even with
    // Y held.
    hl::reset();
    hl::plug_pad(0);
    hl::set_pad_button(0, PadReading::y, true);
    EXPECT_EQ(pad_hit_count(0, PadButton::y), 0);
    EXPECT_EQ(pad_is_down(0, PadButton::y), 0);
    platform::open_display(800, 600, 0, 60, 0);

    hl::set_pad_button(0, PadReading::y, false);
    // Y has been held since before the open, so it is never counted, and its release adds no
    // press.
    EXPECT_EQ(pad_hit_count(0, PadButton::y), 0);
    hl::set_pad_button(0, PadReading::y, true);
    hl::set_pad_button(0, PadReading::a, true);
    EXPECT_EQ(pad_is_down(0, PadButton::y), 1);
    // The query above took in the Y and A presses together. The flush forgets both presses but
    // leaves A held.
    platform::flush_keyboard();
    EXPECT_EQ(pad_hit_count(0, PadButton::y), 0);
    EXPECT_EQ(pad_is_down(0, PadButton::a), 1) << "a held button stays held";
    EXPECT_EQ(pad_hit_count(0, PadButton::a), 0) << "and is not pressed again by the flush";
}

// The left stick's x, reading by reading, and the turns it makes each way.
struct StickCase {
    const char* name;
    // Left-stick x readings; each is set and then queried before the next one.
    std::vector<float> x;
    bool dpad_left;  // the D-pad's left held all along
    // Turns expected each way over all the readings.
    int left, right;
};

class StickPushes : public Pads, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickPushes, OnePushIsOneTurnAndTheStickMustComeBackToPushAgain) {
    const StickCase& c = GetParam();
    hl::plug_pad(0);
    hl::set_pad_button(0, PadReading::dpad_left, c.dpad_left);
    int left = 0, right = 0;
    for (const float x : c.x) {
        // Both counts are read after every reading, so each reading is taken in before the next
        // one replaces it.
        hl::set_pad_axis(0, PadReading::left_x, x);
        left += pad_hit_count(0, PadButton::left);
        right += pad_hit_count(0, PadButton::right);
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
}

// A push beyond about a half makes one turn: 0.45 and -0.49 make none, 0.55 makes one. The stick
// must come back nearer the centre than 0.31 to push again, as 0.2 and 0.0 do, so 0.6, 0.2, 0.6,
// 0.0, 0.55 gives three rights. Going straight to the other side counts at once. In
// out_of_range_and_nan, 5.0 and infinity count as rights and -1e30 as a left, while the NaNs add
// nothing. With the D-pad holding left all along, only one left is counted in all.
INSTANTIATE_TEST_SUITE_P(
    Pads, StickPushes,
    ::testing::Values(
        StickCase{"held_far_out", {0.6f, 1.0f, 0.9f, 1.0f}, false, 0, 1},
        StickCase{"eased_back_but_not_to_the_centre", {0.6f, 0.35f, 0.6f, 0.31f, 0.9f}, false, 0, 1},
        StickCase{"back_near_the_centre_between", {0.6f, 0.2f, 0.6f, 0.0f, 0.55f}, false, 0, 3},
        StickCase{"not_far_enough", {0.45f, 0.0f, -0.49f, 0.0f}, false, 0, 0},
        StickCase{"one_way_then_the_other", {-0.7f, 0.7f, -0.7f}, false, 2, 1},
        StickCase{"out_of_range_and_nan", {5.0f, NAN, -1e30f, NAN, INFINITY}, false, 1, 2},
        StickCase{"stick_while_the_dpad_holds_left", {-0.9f, 0.0f, -0.9f}, true, 1, 0}),
    [](const ::testing::TestParamInfo<StickCase>& p) { return std::string(p.param.name); });

TEST_F(Pads, TheRightTriggerDrivesFromHalfWayAndStopsBelowAThird) {
    hl::plug_pad(0);
    struct Step {
        float trigger;
        bool driving;
    };
    // Readings run from -1 to 1, so half way is 0 and a third of the travel is about -0.33.
    // Driving starts between -0.1 and 0.05, holds at -0.3, and stops at -0.5; NaN and -9 read as
    // not driving.
    for (const Step s : {Step{-1.0f, false}, Step{-0.1f, false}, Step{0.05f, true}, Step{-0.3f, true},
                         Step{-0.5f, false}, Step{NAN, false}, Step{1.0f, true}, Step{-9.0f, false}}) {
        SCOPED_TRACE(s.trigger);
        hl::set_pad_axis(0, PadReading::right_trigger, s.trigger);
        EXPECT_EQ(pad_is_down(0, PadButton::right_trigger), s.driving ? 1 : 0);
    }
}

// Lines of a player's mapping file: kept for GLFW, passed over, or refused.
struct MappingLine {
    const char* line;
    // Kept and refused counts expected for this text alone.
    int kept;
    int refused;
};

TEST(PadMappings, OnlyWellFormedMappingLinesReachGlfw) {
    const std::string guid = "03000000341200007856000000010000";
    // Kept: a full line with a trailing comma, and one ending in a carriage return. Refused:
    // button 256, hat 16, hat value 3, a hat or button with no number or with a trailing letter, a
    // sign on the target name, an empty name, a 31-digit or non-hex GUID, an empty platform, a
    // control byte in the name, and bare text. Empty and comment lines count as neither.
    const std::vector<MappingLine> cases = {
        {"", 0, 0},
        {"   # a comment", 0, 0},
        {"03000000341200007856000000010000,Pad,a:b0,b:b1,dpleft:h0.8,leftx:a0,righttrigger:+a5~,platform:Linux,", 1, 0},
        {"03000000341200007856000000010000,Pad,a:b0,misc1:b15,crc:abcd,platform:Windows\r", 1, 0},
        {"03000000341200007856000000010000,Pad,a:b256", 0, 1},
        {"03000000341200007856000000010000,Pad,dpup:h16.1", 0, 1},
        {"03000000341200007856000000010000,Pad,dpup:h0.3", 0, 1},
        {"03000000341200007856000000010000,Pad,a:h", 0, 1},
        {"03000000341200007856000000010000,Pad,a:b1x", 0, 1},
        {"03000000341200007856000000010000,Pad,+leftx:a0", 0, 1},
        {"03000000341200007856000000010000,,a:b0", 0, 1},
        {"0300000034120000785600000001000,Pad,a:b0", 0, 1},
        {"zz000000341200007856000000010000,Pad,a:b0", 0, 1},
        {"03000000341200007856000000010000,Pad,a:b0,platform:", 0, 1},
        {"03000000341200007856000000010000,Pad\x01,a:b0", 0, 1},
        {"hello", 0, 1},
    };
    for (const MappingLine& c : cases) {
        SCOPED_TRACE(c.line);
        const platform::PadMappings m = platform::filter_pad_mappings(c.line);
        EXPECT_EQ(m.kept, c.kept);
        EXPECT_EQ(m.refused, c.refused);
    }
    const std::string long_name = guid + "," + std::string(128, 'n') + ",a:b0";
    // A 128-character name is refused, and so is a line of 1141 characters.
    EXPECT_EQ(platform::filter_pad_mappings(long_name).refused, 1);
    const std::string long_line = guid + ",Pad,a:b0," + std::string(1100, 'x');
    EXPECT_EQ(platform::filter_pad_mappings(long_line).refused, 1);

    const platform::PadMappings file = platform::filter_pad_mappings(
        "# pads\n" + guid + ",One,a:b0\nnonsense\n" + guid + ",Two,a:b1\r\n\nmore nonsense");
    EXPECT_EQ(file.kept, 2);
    EXPECT_EQ(file.refused, 2);
    EXPECT_EQ(file.first_refused, 3);
    EXPECT_EQ(file.lines, guid + ",One,a:b0\n" + guid + ",Two,a:b1\n");
}

// A byte order mark before the first line, as editors that save UTF-8 with one put it, is
// passed over: the first mapping is kept. Anywhere else it spoils its line.
TEST(PadMappings, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string one = "03000000341200007856000000010000,One,a:b0";
    const std::string two = "03000000341200007856000000010000,Two,a:b1";
    struct Case {
        const char* name;
        std::string text;
        std::string lines;
        int refused;
    };
    // With the mark twice, the second mark spoils the first mapping line, so only Two is kept. A
    // mark alone yields no lines and no refusals.
    const Case cases[] = {
        {"before the first mapping", bom + one + "\n" + two + "\n", one + "\n" + two + "\n", 0},
        {"before a comment", bom + "# pads\r\n" + one + "\r\n", one + "\n", 0},
        {"alone", bom, "", 0},
        {"twice", bom + bom + one + "\n" + two, two + "\n", 1},
        {"on the second line", one + "\n" + bom + two, one + "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PadMappings m = platform::filter_pad_mappings(c.text);
        EXPECT_EQ(m.lines, c.lines);
        EXPECT_EQ(m.refused, c.refused);
    }
}

}  // namespace
