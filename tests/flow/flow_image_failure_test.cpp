// An image that does not load ends the program with a message naming it. Its own executable:
// the bad bytes are registered before the game's own, and the registry keeps the first
// registration of a name for the rest of the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "flow_fixture.h"
#include "platform/files.h"
#include "platform/process.h"

namespace flowtest {
namespace {

constexpr std::uint8_t kNotAPng[] = {'n', 'o', 'p', 'e'};

struct ImageCase {
    const char* label;
    const char* name;  // registered with bad bytes
    const char* path;  // as the message names it
    int digit;         // 0: fails before the arena choice
};

class ImageFailure : public FlowTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageFailure, EndsWithAMessageNamingTheImage) {
    // ctest runs each case in a process of its own; run together, only the first can.
    static bool poisoned = false;
    if (poisoned) GTEST_SKIP() << "an earlier case already replaced an image in this process";
    poisoned = true;
    const ImageCase& c = GetParam();
    ASSERT_EQ(platform::register_embedded_file(c.name, kNotAPng, sizeof kNotAPng), 1);
    FillMap(1, '2');
    Timeline timeline;
    if (c.digit != 0) timeline.tap(0, c.digit);
    EXPECT_EQ(Run({pressed("Windowed")}, timeline), platform::exit_status::image_unloadable);
    const std::string message = headless::last_fatal_message();
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    EXPECT_FALSE(headless::display_open());
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageFailure,
    ::testing::Values(ImageCase{"Explosion", "bang.png", "incbin::bang.png", 0},
                      ImageCase{"Blocks", "block.png", "incbin::block.png", key::digit1},
                      ImageCase{"RedIcon", "s_red.png", "incbin::s_red.png", key::digit1},
                      ImageCase{"GreenBullet", "g_bullet.png", "incbin::g_bullet.png", key::digit1},
                      ImageCase{"RedBullet", "r_bullet.png", "incbin::r_bullet.png", key::digit1}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace flowtest
