/*
 * Each test resets the headless backend, opens an 800x600 display, draws through the platform
 * calls, presents, and then inspects the presented frame through the headless control functions,
 * which hold three bytes per pixel. The tests tie the clock to the frame schedule, text to the
 * colour in force, the surface to its last picture until it is cleared, and images to the frames
 * they actually have.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/common/font.h"
#include "platform/display.h"
#include "platform/headless_control.h"

namespace {

namespace hl = platform::headless;

class HeadlessDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        platform::open_display(800, 600, 0, 60, 0);
    }
    void TearDown() override { hl::reset(); }

    // Pixels of the presented frame that are not black.
    static int lit_pixels() {
        int n = 0;
        const auto& f = hl::presented_frame();
        // A pixel counts as lit when any of its three channels is nonzero.
        for (std::size_t i = 0; i < f.size(); i += 3) n += (f[i] | f[i + 1] | f[i + 2]) != 0;
        return n;
    }
};

TEST_F(HeadlessDisplay, PresentingMovesTheClockAlongTheSchedule) {
    std::vector<int> times;
    for (int i = 0; i < 4; ++i) {
        platform::present_frame(-1);
        times.push_back(platform::millisecond_clock());
    }
    // At 60 Hz the ideal frame times are 16.67, 33.33, 50 and 66.67 ms, and the clock lands on
    // each one rounded down.
    EXPECT_EQ(times, (std::vector<int>{16, 33, 50, 66}));
    EXPECT_EQ(hl::frames_presented(), 4);
}

TEST_F(HeadlessDisplay, TextIsDrawnInTheColourInForceAndSkipsCodesOutsideTheFont) {
    platform::set_draw_color(0, 255, 0);
    // The tab and the byte 200 take no room: "AB" lands as if they were not there.
    platform::draw_text(std::string("A\t") + static_cast<char>(200) + "B", 0.0f, 10.0f);
    platform::present_frame(-1);
    const std::uint8_t* a = platform::glyph_rows('A');
    const std::uint8_t* b = platform::glyph_rows('B');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    int expected = 0;
    for (int row = 0; row < platform::kGlyphHeight; ++row) {
        for (int col = 0; col < platform::kGlyphWidth; ++col) {
            // Each glyph row is one byte with the leftmost column in the top bit, and a glyph
            // takes 8 columns, so B starts at x 8.
            const bool in_a = a[row] & (0x80 >> col);
            const bool in_b = b[row] & (0x80 >> col);
            expected += in_a + in_b;
            const hl::Rgb green{0, 255, 0};
            const hl::Rgb black{0, 0, 0};
            EXPECT_EQ(hl::presented_pixel(col, 10 + row), in_a ? green : black);
            EXPECT_EQ(hl::presented_pixel(8 + col, 10 + row), in_b ? green : black);
        }
    }
    // The lit count equals the glyph bits exactly, so the tab and byte 200 left no mark.
    EXPECT_EQ(lit_pixels(), expected);
}

TEST_F(HeadlessDisplay, TheSurfaceKeepsItsPictureUntilCleared) {
    platform::draw_text("Game Over", 0.0f, 0.0f);
    platform::present_frame(-1);
    const int first = lit_pixels();
    ASSERT_GT(first, 0);
    platform::present_frame(-1);
    EXPECT_EQ(lit_pixels(), first);
    platform::clear_frame();
    platform::present_frame(-1);
    EXPECT_EQ(lit_pixels(), 0);
}

TEST_F(HeadlessDisplay, ImagesOutsideTheirFramesOrNullDrawNothing) {
    auto image = std::make_shared<platform::Image>();
    image->width = 2;
    image->height = 2;
    // Sixteen bytes for 2x2 pixels is four bytes per pixel. Frame 0 is the only frame, so -1, 1
    // and 7 are out of range.
    image->frames.push_back(std::vector<std::uint8_t>(16, 255));
    for (const int frame : {-1, 1, 7}) platform::draw_image(image, 10.0f, 10.0f, frame);
    platform::draw_image(nullptr, 10.0f, 10.0f, 0);
    platform::present_frame(-1);
    EXPECT_EQ(lit_pixels(), 0);
    EXPECT_EQ(hl::live_drawables(), 0);

    platform::draw_image(image, 10.0f, 10.0f, 0);
    platform::present_frame(-1);
    EXPECT_EQ(lit_pixels(), 4);
    EXPECT_EQ(hl::live_drawables(), 1);
    image.reset();
    // The backend's drawable is counted only while the image is alive; dropping the last reference
    // brings the count back to 0.
    EXPECT_EQ(hl::live_drawables(), 0);
}

}  // namespace
