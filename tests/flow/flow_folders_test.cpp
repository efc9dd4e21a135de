// Odd folders where the game keeps its replays, through the whole program on the headless
// backend: a match won by lives still reaches its game-over screen, the file chosen with
// --record is still written, and the automatic save that could not be made is one line
// saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_fixture.h"
#include "platform/process.h"
#include "replay/replay.h"

namespace flowtest {
namespace {

GameOptions g_options;
int RunGame() { return main_program(g_options); }

class FlowFolders : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteMap(1, std::string(767, '0') + "1");
    }
};

TEST_F(FlowFolders, AMatchWonByLivesEndsOnItsGameOverScreenAndTheChosenFileIsWritten) {
    struct Case {
        const char* name;
        // Arranges the data home's folders and returns the directory the replays go to.
        std::function<std::string(const std::string& home)> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"a loop of links",
         [](const std::string& home) {
             std::filesystem::create_directories(home + "/brakmoor");
             std::filesystem::create_symlink("replays", home + "/brakmoor/replays");
             return home + "/brakmoor/replays";
         },
         "Too many levels of symbolic links"},
        {"a file where a folder should be",
         [](const std::string& home) {
             std::filesystem::create_directories(home);
             std::ofstream(home + "/brakmoor") << "mine";
             return home + "/brakmoor/replays";
         },
         "\"" + data_home() + "/brakmoor\": it is not a directory"},
        {"a data home longer than the system takes",
         [](const std::string& home) {
             const std::string longer = home + "/" + std::string(300, 'h');
             headless::set_data_home(longer);
             return longer + "/brakmoor/replays";
         },
         "File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        std::filesystem::remove_all(data_home());
        headless::set_data_home(data_home());
        const std::string replays = c.arrange(data_home());
        g_options = GameOptions{};
        g_options.record_file = dir_.file("mine.brakmoor-replay");
        std::filesystem::remove(*g_options.record_file);

        // Green turns to face red and hits it five times, 300 frames apart.
        Timeline t;
        t.tap(0, key::digit1).tap(2, key::green_right).tap(3, key::green_right);
        for (int shot = 0; shot < 5; ++shot) {
            const int at = 12 + 300 * shot;
            t.press(at, key::green_forward).tap(at, key::green_fire).release(at + 1, key::green_forward);
        }
        int game_over = -1;
        const auto watch = [&](int frame) {
            if (game_over < 0 && shows_game_over()) {
                game_over = frame;
                headless::tap_key(key::esc);
            }
        };
        EXPECT_EQ(Run({pressed("Windowed")}, t, watch, 6000, RunGame), platform::exit_status::ok);
        EXPECT_GT(game_over, 0) << "the game-over screen never came";

        std::string why;
        const std::optional<replay::Replay> kept = replay::Load(*g_options.record_file, &why);
        ASSERT_TRUE(kept) << why;
        EXPECT_EQ(kept->end, replay::End::by_lives);

        const std::vector<std::string> lines = headless::warnings();
        ASSERT_EQ(lines.size(), 1u);
        const std::string start = "cannot keep the replay of this match in \"" + replays + "\": ";
        EXPECT_TRUE(lines[0].starts_with(start)) << lines[0];
        EXPECT_NE(lines[0].find(c.reason, start.size()), std::string::npos) << lines[0];
    }
}

}  // namespace
}  // namespace flowtest
