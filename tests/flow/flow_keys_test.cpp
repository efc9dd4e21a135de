// The whole game with the players' keys.conf on the headless backend: the file's keys do
// what the default keys did, and a file with a fault is named in one message before the
// dialog while the game plays with the default keys.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/process.h"

namespace flowtest {
namespace {

constexpr int kRightArrow = 39;

class KeysFlow : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        const char* v = std::getenv("XDG_CONFIG_HOME");
        if (v != nullptr) saved_ = v;
        std::filesystem::create_directories(config_.file("brakmoor"));
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        FillMap(1, '0');
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        FlowTest::TearDown();
    }

    // The picture of the match's fourth frame after `code` was tapped in its first.
    // Each run is a fresh process of its own.
    std::vector<std::uint8_t> AfterTapping(std::optional<int> code) {
        headless::reset();
        Timeline t;
        t.tap(0, key::digit1);
        if (code) t.tap(2, *code);
        t.tap(5, key::esc);
        std::vector<std::uint8_t> picture;
        const auto watch = [&](int frame) {
            if (frame == 5) picture = headless::presented_frame();
        };
        EXPECT_EQ(Run({pressed("Windowed")}, t, watch), platform::exit_status::ok);
        return picture;
    }

    ScratchDir config_;
    std::optional<std::string> saved_;
};

TEST_F(KeysFlow, TheFilesKeysDoWhatTheDefaultKeysDid) {
    const auto untouched = AfterTapping(std::nullopt);
    const auto by_x = AfterTapping(key::green_right);
    ASSERT_NE(by_x, untouched) << "X turned nothing";

    config_.write("brakmoor/keys.conf", "green turn-right RIGHT\n");
    EXPECT_EQ(AfterTapping(kRightArrow), by_x);
    EXPECT_EQ(AfterTapping(key::green_right), untouched) << "X still turns green";
    EXPECT_TRUE(headless::notices().empty());
}

TEST_F(KeysFlow, AFaultyFileIsNamedOnceAndTheDefaultKeysPlay) {
    const auto by_x = AfterTapping(key::green_right);
    config_.write("brakmoor/keys.conf", "green turn-right RIGHT\nred fire ESCAPE\n");
    EXPECT_EQ(AfterTapping(key::green_right), by_x);
    const std::vector<std::string> notices = headless::notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], config_.file("brakmoor/keys.conf") +
                              ": line 2: ESCAPE belongs to the screens (Esc, P, M and the digits 0 to 9)"
                              "\n\nThe game starts with the default keys.");
    EXPECT_EQ(headless::dialog_gadgets().front().rfind("window:Brakmoor", 0), 0u);
}

}  // namespace
}  // namespace flowtest
