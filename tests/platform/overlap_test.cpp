// The overlap tests: exact per pixel, by the same rule the drawing follows.
#include <gtest/gtest.h>

#include <random>

#include "assets/assets.h"
#include "platform/common/pixel_rule.h"
#include "platform/display.h"
#include "platform/image.h"

namespace {

using platform::ImageRef;
using platform::images_overlap;
using platform::images_overlap_transformed;

ImageRef solid(int w, int h) {
    auto image = std::make_shared<platform::Image>();
    image->width = w;
    image->height = h;
    image->frames.emplace_back(static_cast<std::size_t>(w) * h * 4, 255);
    return image;
}

class Overlap : public testing::Test {
protected:
    static void SetUpTestSuite() { register_embedded_images(); }
    void SetUp() override {
        blocks = platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
        tank = platform::load_image("incbin::green.png", -1);
        platform::center_image_handle(tank);
        ASSERT_TRUE(blocks);
        ASSERT_TRUE(tank);
    }
    void TearDown() override { platform::reset_draw_state(); }

public:  // named by the table of cases below
    ImageRef blocks;
    ImageRef tank;
    ImageRef dot = solid(1, 1);
};

struct Placed {
    ImageRef Overlap::*image;
    int x, y, frame;
    float rotation = 0.0f, scale = 1.0f;
};

struct Case {
    const char* name;
    Placed a, b;
    bool overlap;
};

// A solid block with its top-left corner at (100, 100) covers x and y 100..124, except its
// transparent pixel (24, 1), which lands on (124, 101).
const Case kCases[] = {
    {"dot on the block's transparent pixel", {&Overlap::dot, 124, 101, 0}, {&Overlap::blocks, 100, 100, 0}, false},
    {"dot just below it", {&Overlap::dot, 124, 102, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    {"dot just left of it", {&Overlap::dot, 123, 101, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    {"dot on the top-left corner", {&Overlap::dot, 100, 100, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    {"dot one past the right edge", {&Overlap::dot, 125, 110, 0}, {&Overlap::blocks, 100, 100, 0}, false},
    {"blocks edge to edge", {&Overlap::blocks, 125, 100, 0}, {&Overlap::blocks, 100, 100, 0}, false},
    {"blocks one column deep", {&Overlap::blocks, 124, 100, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    {"blocks corner to corner", {&Overlap::blocks, 125, 125, 0}, {&Overlap::blocks, 100, 100, 0}, false},
    {"blocks one pixel at the corner", {&Overlap::blocks, 124, 124, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    {"other frames of the same image", {&Overlap::blocks, 110, 110, 2}, {&Overlap::blocks, 100, 100, 1}, true},
    // A tank's top-left pixel is (x - 25, y - 25). Centred at (113, 80) its bottom notch
    // (x 10..39, rows 45..49) takes the block's top five rows exactly; one row lower is the hull.
    {"block inside the tank's bottom notch", {&Overlap::tank, 113, 80, 0}, {&Overlap::blocks, 100, 100, 0}, false},
    {"tank's hull on the block", {&Overlap::tank, 113, 81, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    {"dot in the tank's top-left notch", {&Overlap::dot, 100 - 25 + 15, 100 - 25 + 2, 0}, {&Overlap::tank, 100, 100, 0}, false},
    {"dot on the tank's left track", {&Overlap::dot, 100 - 25 + 9, 100 - 25 + 2, 0}, {&Overlap::tank, 100, 100, 0}, true},
    {"tank beside the block, edges touching", {&Overlap::tank, 150, 112, 0}, {&Overlap::blocks, 100, 100, 0}, false},
    {"tank one column into the block", {&Overlap::tank, 149, 112, 0}, {&Overlap::blocks, 100, 100, 0}, true},
    // At 45 degrees the tank's corners are cut off: a block by its bounding box's corner is
    // clear of it, one straight beside its centre is not.
    {"tank at 45 degrees, block at its box's corner", {&Overlap::tank, 100, 100, 0, 45.0f}, {&Overlap::blocks, 126, 126, 0}, false},
    {"tank at 45 degrees, block at its side", {&Overlap::tank, 100, 100, 0, 45.0f}, {&Overlap::blocks, 120, 90, 0}, true},
    {"tank at 45 degrees far away", {&Overlap::tank, 100, 100, 0, 45.0f}, {&Overlap::blocks, 200, 90, 0}, false},
    // At scale 2 the block's transparent pixel covers (148..149, 102..103).
    {"scale 2: dot on the doubled transparent pixel", {&Overlap::dot, 149, 103, 0}, {&Overlap::blocks, 100, 100, 0, 0.0f, 2.0f}, false},
    {"scale 2: dot below it", {&Overlap::dot, 148, 104, 0}, {&Overlap::blocks, 100, 100, 0, 0.0f, 2.0f}, true},
    {"scale 2: dot at the doubled far corner", {&Overlap::dot, 149, 149, 0}, {&Overlap::blocks, 100, 100, 0, 0.0f, 2.0f}, true},
    {"scale 2: dot just past it", {&Overlap::dot, 150, 149, 0}, {&Overlap::blocks, 100, 100, 0, 0.0f, 2.0f}, false},
    {"frame the image does not have", {&Overlap::blocks, 100, 100, 4}, {&Overlap::blocks, 100, 100, 0}, false},
    {"negative frame", {&Overlap::blocks, 100, 100, -1}, {&Overlap::blocks, 100, 100, 0}, false},
};

TEST_F(Overlap, Table) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ImageRef& a = this->*c.a.image;
        const ImageRef& b = this->*c.b.image;
        EXPECT_EQ(images_overlap_transformed(a, c.a.x, c.a.y, c.a.frame, c.a.rotation, c.a.scale, c.a.scale,
                                             b, c.b.x, c.b.y, c.b.frame, c.b.rotation, c.b.scale, c.b.scale) != 0,
                  c.overlap);
        // The same question the other way round.
        EXPECT_EQ(images_overlap_transformed(b, c.b.x, c.b.y, c.b.frame, c.b.rotation, c.b.scale, c.b.scale,
                                             a, c.a.x, c.a.y, c.a.frame, c.a.rotation, c.a.scale, c.a.scale) != 0,
                  c.overlap);
    }
}

TEST_F(Overlap, BoxesApartAnswerWithoutBuildingMasks) {
    ImageRef fresh_tank = platform::load_image("incbin::green.png", -1);
    ASSERT_TRUE(fresh_tank);
    platform::center_image_handle(fresh_tank);
    EXPECT_EQ(images_overlap_transformed(fresh_tank, 100, 100, 0, 45, 1, 1, blocks, 300, 100, 0, 0, 1, 1), 0);
    EXPECT_EQ(fresh_tank->masks, nullptr);
    EXPECT_EQ(blocks->masks, nullptr);
    EXPECT_NE(images_overlap_transformed(fresh_tank, 100, 100, 0, 45, 1, 1, blocks, 100, 100, 0, 0, 1, 1), 0);
    EXPECT_NE(fresh_tank->masks, nullptr);
}

TEST_F(Overlap, NullImagesNeverOverlap) {
    EXPECT_EQ(images_overlap_transformed(nullptr, 0, 0, 0, 0, 1, 1, blocks, 0, 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(images_overlap(blocks, 0, 0, 0, nullptr, 0, 0, 0), 0);
}

// The answer is the pixel rule's, wherever the images stand: the covered sets from
// cover_frame share a pixel exactly when the overlap test says so.
TEST_F(Overlap, AgreesWithThePixelRuleEverywhere) {
    ImageRef bullet = platform::load_image("incbin::r_bullet.png", -1);
    ASSERT_TRUE(bullet);
    platform::center_image_handle(bullet);
    std::mt19937 random(2024);
    const float turns[] = {0, 45, 90, 135, 180, 225, 270, 315, 10};
    const float scales[] = {1.0f, 2.0f, 0.5f};
    int overlaps = 0;
    for (int k = 0; k < 1500; ++k) {
        const ImageRef& a = (k % 3 == 0) ? bullet : tank;
        const float turn = turns[random() % 9];
        const float scale = (k % 5 == 0) ? scales[random() % 3] : 1.0f;
        const int ax = 100 + static_cast<int>(random() % 70) - 35;
        const int ay = 100 + static_cast<int>(random() % 70) - 35;
        const int frame = static_cast<int>(random() % 4);
        const platform::Coverage ca = platform::cover_frame(*a, 0, {float(ax), float(ay), turn, scale, scale});
        const platform::Coverage cb = platform::cover_frame(*blocks, frame, {100.0f, 100.0f});
        bool expected = false;
        for (int y = ca.top; y < ca.top + ca.height && !expected; ++y) {
            for (int x = ca.left; x < ca.left + ca.width && !expected; ++x) {
                expected = ca.covers(x, y) && cb.covers(x, y);
            }
        }
        overlaps += expected;
        ASSERT_EQ(images_overlap_transformed(a, ax, ay, 0, turn, scale, scale, blocks, 100, 100, frame, 0, 1, 1) != 0,
                  expected)
            << "case " << k << " at " << ax << "," << ay << " turn " << turn << " scale " << scale;
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(overlaps, 300);
    EXPECT_LT(overlaps, 1200);
}

TEST_F(Overlap, FollowsTheDrawStateAndLeavesIt) {
    // A 1x5 bar hanging down from its handle; turned by 90 degrees it lies to the left.
    ImageRef bar = solid(1, 5);
    platform::set_draw_color(10, 20, 30);
    platform::set_draw_rotation(90.0f);
    platform::set_draw_scale(1.0f, 1.0f);
    EXPECT_NE(images_overlap(bar, 50, 50, 0, dot, 47, 50, 0), 0);
    EXPECT_EQ(images_overlap(bar, 50, 50, 0, dot, 50, 53, 0), 0);
    // The dot turns too, about its own top-left corner, onto the pixel left of it.
    EXPECT_NE(images_overlap_transformed(dot, 50, 50, 0, 90, 1, 1, dot, 49, 50, 0, 0, 1, 1), 0);

    platform::set_draw_rotation(0.0f);
    platform::set_draw_scale(3.0f, 3.0f);
    EXPECT_NE(images_overlap(dot, 50, 50, 0, bar, 52, 40, 0), 0);
    EXPECT_EQ(images_overlap(dot, 50, 50, 0, bar, 53, 40, 0), 0);

    platform::set_draw_rotation(45.0f);
    images_overlap_transformed(tank, 0, 0, 0, 90, 2, 2, blocks, 0, 0, 0, 0, 1, 1);
    images_overlap(tank, 0, 0, 0, blocks, 0, 0, 0);
    const platform::DrawState& state = platform::draw_state();
    EXPECT_EQ(state.rotation, 45.0f);
    EXPECT_EQ(state.scale_x, 3.0f);
    EXPECT_EQ(state.scale_y, 3.0f);
    EXPECT_EQ(state.r, 10);
    EXPECT_EQ(state.g, 20);
    EXPECT_EQ(state.b, 30);
}

TEST_F(Overlap, ManyTurnsOfOneImageStayCorrect) {
    // More turns than the mask cache keeps: answers stay right as old masks are dropped.
    for (int k = 0; k < 200; ++k) {
        const float turn = static_cast<float>(k) * 1.7f;
        EXPECT_NE(images_overlap_transformed(tank, 100, 100, 0, turn, 1, 1, dot, 100, 100, 0, 0, 1, 1), 0) << turn;
        EXPECT_EQ(images_overlap_transformed(tank, 100, 100, 0, turn, 1, 1, dot, 140, 140, 0, 0, 1, 1), 0) << turn;
    }
}

}  // namespace
