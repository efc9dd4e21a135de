/*
 * Each test resets the headless backend and opens a display, feeds key events through the headless
 * controls, and reads them back. key_hit_count returns one key's presses since its last query and
 * zeroes them; key_is_down reports a held key as nonzero.
 */
#include <gtest/gtest.h>

#include "platform/common/backend.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/keyboard.h"

namespace {

namespace hl = platform::headless;
using platform::key_hit_count;
using platform::key_is_down;

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        platform::open_display(800, 600, 0, 60, 0);
    }
    void TearDown() override { hl::reset(); }
};

TEST_F(Keyboard, AQueryReturnsThePressesSinceTheLastQueryOfThatKeyAndResetsThem) {
    hl::tap_key('Z');
    hl::tap_key('Z');
    hl::tap_key('X');
    EXPECT_EQ(key_hit_count('Z'), 2);
    EXPECT_EQ(key_hit_count('Z'), 0);
    // Reading one key leaves the others' presses counted.
    EXPECT_EQ(key_hit_count('X'), 1);
}

TEST_F(Keyboard, EachAutoRepeatOfAHeldKeyCountsAsAPress) {
    hl::press_key('X');
    hl::press_key('X');  // the window system's repeat: another down while held
    hl::press_key('X');
    EXPECT_EQ(key_hit_count('X'), 3);
    EXPECT_NE(key_is_down('X'), 0);
    hl::release_key('X');
    EXPECT_EQ(key_is_down('X'), 0);
    // Releasing adds no press, and the three repeats were already read.
    EXPECT_EQ(key_hit_count('X'), 0);
}

TEST_F(Keyboard, KeysPressedBeforeTheDisplayOpensAreNotCounted) {
    // This undoes SetUp's open_display, so the tap and the press land before any display is open.
    hl::reset();
    hl::tap_key('1');
    hl::press_key('Q');
    platform::open_display(800, 600, 0, 60, 0);
    EXPECT_EQ(key_hit_count('1'), 0);
    EXPECT_EQ(key_is_down('Q'), 0);
}

TEST_F(Keyboard, FlushForgetsPressesAndHeldKeys) {
    hl::press_key(platform::key::escape);
    platform::flush_keyboard();
    EXPECT_EQ(key_hit_count(platform::key::escape), 0);
    EXPECT_EQ(key_is_down(platform::key::escape), 0);
}

TEST_F(Keyboard, LosingFocusReleasesHeldKeysButKeepsTheirPresses) {
    hl::press_key('Q');
    // The backend's release of every key, as on losing focus, clears held states but leaves unread
    // presses counted.
    platform::backend::release_all_keys();
    EXPECT_EQ(key_is_down('Q'), 0);
    EXPECT_EQ(key_hit_count('Q'), 1);
}

TEST_F(Keyboard, CodesOutsideTheTableAreNeverPressed) {
    // Codes such as -1, 256 and 1000 fall outside the key table and count as neither pressed nor
    // held.
    for (const int code : {-1, 256, 1000}) {
        SCOPED_TRACE(code);
        hl::tap_key(code);
        EXPECT_EQ(key_hit_count(code), 0);
        EXPECT_EQ(key_is_down(code), 0);
    }
}

}  // namespace
