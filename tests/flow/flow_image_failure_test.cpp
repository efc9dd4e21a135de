// An image that does not load ends the program with a message naming it. The bad bytes must
// be registered before the game's own, and the registry keeps the first registration of a
// name for the rest of the process: each case runs in a fresh process of its own (a death
// test re-running this executable), whether ctest or a person runs the executable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ImageCase& c = GetParam();
    // The fresh process says what it saw on stderr and leaves with the program's status.
    const auto play = [&] {
        if (platform::register_embedded_file(c.name, kNotAPng, sizeof kNotAPng) != 1) {
            std::fprintf(stderr, "the image was registered before the bad bytes\n");
            std::exit(100);
        }
        FillMap(1, '2');
        Timeline timeline;
        if (c.digit != 0) timeline.tap(0, c.digit);
        const int status = Run({pressed("Windowed")}, timeline);
        std::fprintf(stderr, "message: %s\ndisplay %s\n", headless::last_fatal_message().c_str(),
                     headless::display_open() ? "open" : "closed");
        std::error_code ignored;
        std::filesystem::remove_all(dir_.path(), ignored);
        std::exit(status);
    };
    EXPECT_EXIT(play(), ::testing::ExitedWithCode(platform::exit_status::image_unloadable),
                std::string("message: [^\n]*") + c.path + "[^\n]*\ndisplay closed");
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
