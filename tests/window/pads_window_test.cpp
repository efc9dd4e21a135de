// Gamepads in the real game under Xvfb. The machines have no input devices, so the game runs
// with the evdev stand-in preloaded (tests/support/fake_evdev.cpp): GLFW's own joystick code
// lists, opens, queries and reads fake /dev/input/event* devices and hears them come and go
// through inotify, exactly as it would real ones.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_pads.h"
#include "flow_game.h"
#include "platform/process.h"
#include "scratch_dir.h"
#include "tank_view.h"

namespace flowgame {
namespace {

const std::string kEmptyArena(768, '0');
constexpr Pixel kBlueFloor{35, 63, 166};

// The arena choice with the line it shows while a pad is connected.
TextPicture choose_map_with_pad() {
    return choose_map_screen().text("Pad: X = 1, Y = 2, B = 3", 0, 20, kWhite);
}

class PadsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        ASSERT_TRUE(input.ok() && config.ok());
        ASSERT_FALSE(copy.dir().empty());
        copy.map(1, kEmptyArena);
    }

    void TearDown() override {
        if (game && game->process().running()) {
            x.tap_key("Escape");
            EXPECT_TRUE(game->ends_with(platform::exit_status::ok));
        }
    }

    // Starts the game with the stand-in under it and the player's files in `config`, and
    // waits for the arena choice (shown without the pad line: no pad is plugged yet).
    void Start() {
        auto env = input.environment(FAKE_EVDEV_PATH);
        env.emplace_back("XDG_CONFIG_HOME", config.path());
        game = std::make_unique<Game>(x, copy.executable(), "", env);
        ASSERT_TRUE(game->start_windowed());
    }

    // Starts the game and a match on arena 1 (by its key), both tanks at their start places.
    void StartMatch() {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(x.tap_key("1"));
        ASSERT_NO_FATAL_FAILURE(WaitForStart());
    }

    // Waits until both tanks stand at their start places, pointing up.
    void WaitForStart(Pixel ground = kBlack) {
        const auto shot = game->wait_for_screen([&](const xtest::RgbImage& s) {
            const TankView g = FindTank(s, true, ground), r = FindTank(s, false, ground);
            return g.wrong < 20 && r.wrong < 20 && g.x == 100 && g.y == 300 && r.x == 700 && r.y == 300;
        });
        ASSERT_FALSE(shot.empty()) << "the tanks never stood at their start places";
    }

    TankView WaitForTank(bool green, const std::function<bool(const TankView&)>& seen) {
        return flowgame::WaitForTank(*game, green, seen);
    }

    // One screenshot's view of both tanks.
    std::pair<TankView, TankView> Tanks() {
        const auto window = x.wait_for_window_of_pid(game->process().pid(), kTimeoutMs);
        if (!window) return {};
        const xtest::RgbImage shot = x.capture_window(*window);
        return {FindTank(shot, true), FindTank(shot, false)};
    }

    xtest::XServer x;
    FakeInputDir input;
    ScratchDir config;
    GameCopy copy{BRAKMOOR_GAME_PATH};
    std::unique_ptr<Game> game;
};

bool Same(const TankView& a, const TankView& b) {
    return a.x == b.x && a.y == b.y && a.heading == b.heading;
}

// The first pad plays green, the second red; each pad's turns, drive and screen buttons
// reach its own tank and nothing else. A stick's push turns once, however long it is held,
// and turns again only after it came back towards the centre.
TEST_F(PadsWindowTest, TwoPadsEachDriveTheirOwnTank) {
    ASSERT_NO_FATAL_FAILURE(Start());
    FakePad first(input, 0), second(input, 1);
    ASSERT_TRUE(first.plug());
    ASSERT_TRUE(second.plug());
    const TextPicture with_pad = choose_map_with_pad();
    EXPECT_FALSE(game->wait_for_screen([&](const auto& s) { return with_pad.differences(s, 800, 600) == 0; }).empty())
        << "the arena choice does not show the pad's buttons";

    // X on the second pad chooses arena 1.
    ASSERT_TRUE(second.press(BTN_X));
    ASSERT_NO_FATAL_FAILURE(WaitForStart());
    ASSERT_TRUE(second.release(BTN_X));

    // The first pad's D-pad left: green turns anticlockwise, red stays.
    ASSERT_TRUE(first.axis(ABS_HAT0X, -1));
    EXPECT_EQ(WaitForTank(true, [](const TankView& v) { return v.heading != 0; }).heading, 315);
    ASSERT_TRUE(first.axis(ABS_HAT0X, 0));
    EXPECT_EQ(Tanks().second.heading, 0) << "red turned with green's pad";

    // The second pad's stick pushed right: red turns once, held or not.
    ASSERT_TRUE(second.axis(ABS_X, 30000));
    EXPECT_EQ(WaitForTank(false, [](const TankView& v) { return v.heading != 0; }).heading, 45);
    ASSERT_TRUE(second.axis(ABS_X, 20000));  // eased back, still pushed: no new push
    ASSERT_TRUE(game->wait_for_frames(24));  // 0.4 s at 60 frames a second
    EXPECT_EQ(Tanks().second.heading, 45) << "a held stick repeated";
    ASSERT_TRUE(second.axis(ABS_X, 2000));   // near the centre: let go
    ASSERT_TRUE(game->wait_for_frames(12));
    ASSERT_TRUE(second.axis(ABS_X, 32767));
    EXPECT_EQ(WaitForTank(false, [](const TankView& v) { return v.heading != 45; }).heading, 90);
    ASSERT_TRUE(second.axis(ABS_X, 0));

    // A on the first pad drives green (up and to the left at 315) while held.
    ASSERT_TRUE(first.press(BTN_A));
    const TankView g = WaitForTank(true, [](const TankView& v) { return v.y <= 280; });
    EXPECT_EQ(100 - g.x, 300 - g.y) << "green drives diagonally";
    ASSERT_TRUE(first.release(BTN_A));
    EXPECT_EQ(Tanks().second.x, 700) << "red drove with green's pad";

    // The second pad's right trigger drives red to the right.
    ASSERT_TRUE(second.axis(ABS_RZ, 255));
    const TankView r = WaitForTank(false, [](const TankView& v) { return v.x >= 720; });
    EXPECT_EQ(r.y, 300);
    ASSERT_TRUE(second.axis(ABS_RZ, 0));
    ASSERT_TRUE(game->wait_for_frames(18));  // the frames already on their way
    const TankView r_stopped = Tanks().second;
    ASSERT_TRUE(game->wait_for_frames(24));
    EXPECT_EQ(Tanks().second.x, r_stopped.x) << "red kept driving after the trigger was let go";
}

// A pad plugged in during a match takes its tank at once; pulled out while it drives, the
// tank stops, and the next pad plugged in takes the free tank.
TEST_F(PadsWindowTest, PadsPluggedAndPulledDuringAMatch) {
    ASSERT_NO_FATAL_FAILURE(StartMatch());

    auto pad = std::make_unique<FakePad>(input, 3);
    ASSERT_TRUE(pad->plug());
    ASSERT_TRUE(pad->press(BTN_A));
    WaitForTank(true, [](const TankView& v) { return v.y <= 270; });
    pad->pull();  // A still held
    ASSERT_TRUE(game->wait_for_frames(18));  // the frames already on their way
    const TankView pulled = Tanks().first;
    ASSERT_TRUE(game->wait_for_frames(24));
    const TankView later = Tanks().first;
    EXPECT_TRUE(Same(pulled, later)) << "green drove on after its pad was pulled: y " << pulled.y << " then "
                                     << later.y;
    EXPECT_LT(later.y, 290);

    FakePad next(input, 7);
    ASSERT_TRUE(next.plug());
    ASSERT_TRUE(next.axis(ABS_HAT0X, 1));
    EXPECT_EQ(WaitForTank(true, [](const TankView& v) { return v.heading != 0; }).heading, 45);
    ASSERT_TRUE(next.axis(ABS_HAT0X, 0));
    EXPECT_EQ(Tanks().second.heading, 0);
}

// Nonsense from a pad changes nothing: axes far outside their range on the axes the game
// does not read, the left stick's up and down, buttons the game has no use for (guide, the
// stick clicks, one GLFW has no mapping name for), a key code and an event type the pad
// never declared (the input core drops those), and a joystick GLFW has no mapping for,
// which takes no tank. The pad is still read afterwards.
TEST_F(PadsWindowTest, NonsenseFromAPadChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartMatch());

    FakePad stick(input, 0,
                  "name Unknown Flight Stick\nid 3 1234 5678 0100\nkey 288 289 290\n"
                  "abs 0 0 1023 0 0\nabs 1 0 1023 0 0\n");
    ASSERT_TRUE(stick.plug());
    FakePad pad(input, 1, xbox360_description() + "key 704\n");  // BTN_TRIGGER_HAPPY1 too
    ASSERT_TRUE(pad.plug());
    ASSERT_TRUE(stick.press(288));
    ASSERT_TRUE(stick.axis(ABS_X, 0));

    const auto before = Tanks();
    for (const auto& [code, value] : std::vector<std::pair<int, int>>{
             {ABS_Y, 2000000000}, {ABS_Y, -2000000000}, {ABS_RX, 99999999}, {ABS_RY, -99999999},
             {ABS_Z, -5000}, {ABS_Z, 100000}, {ABS_HAT0Y, -1}, {ABS_HAT0Y, 1}, {ABS_X, 1500},
             {ABS_MISC, 77}}) {
        ASSERT_TRUE(pad.axis(code, value));
    }
    for (const int button : {BTN_MODE, BTN_THUMBL, BTN_THUMBR, BTN_TRIGGER_HAPPY1, KEY_A, BTN_TL, BTN_TR}) {
        ASSERT_TRUE(pad.press(button));
    }
    ASSERT_TRUE(pad.send(EV_REL, REL_X, 5) && pad.report());
    ASSERT_TRUE(game->wait_for_frames(48));
    const auto after = Tanks();
    EXPECT_TRUE(Same(before.first, after.first) && after.first.x == 100 && after.first.heading == 0)
        << "green moved to " << after.first.x << "," << after.first.y << " heading " << after.first.heading;
    EXPECT_TRUE(Same(before.second, after.second)) << "red moved";

    // The pad, not the stick, plays green, and it is still read.
    ASSERT_TRUE(pad.axis(ABS_HAT0X, -1));
    EXPECT_EQ(WaitForTank(true, [](const TankView& v) { return v.heading != 0; }).heading, 315);
    EXPECT_TRUE(game->process().running());
}

// B on the arena choice picks arena 3; Back ends the game as Esc does.
TEST_F(PadsWindowTest, ScreensAnswerThePad) {
    copy.map(3, std::string(768, '4'));
    ASSERT_NO_FATAL_FAILURE(Start());
    FakePad pad(input, 0);
    ASSERT_TRUE(pad.plug());
    ASSERT_TRUE(pad.press(BTN_B));
    EXPECT_FALSE(game->wait_for_screen([](const xtest::RgbImage& s) { return s.at(400, 500) == kBlueFloor; }).empty())
        << "B did not choose arena 3";
    ASSERT_TRUE(pad.release(BTN_B));
    ASSERT_TRUE(pad.press(BTN_SELECT));
    EXPECT_TRUE(game->ends_with(platform::exit_status::ok));
}

// The player's own mapping file makes a pad GLFW does not know a gamepad; lines that are no
// mappings are named on stderr and skipped, the rest are taken.
TEST_F(PadsWindowTest, ThePlayersMappingFileMapsAnUnknownPad) {
    std::filesystem::create_directories(config.file("brakmoor"));
    config.write("brakmoor/gamecontrollerdb.txt",
                 "# my pads\n"
                 "not a mapping at all\n"
                 "03000000341200007856000000010000,Home-made pad,a:b0,b:b1,x:b2,y:b3,back:b4,"
                 "start:b5,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,righttrigger:a2,platform:Linux,\n"
                 "03000000341200007856000000010000,Broken,a:h0.3\n");
    ASSERT_NO_FATAL_FAILURE(StartMatch());
    FakePad pad(input, 0,
                "name Home-made pad\nid 3 1234 5678 0100\nkey 304 305 306 307 308 309\n"
                "abs 0 -128 127 0 0\nabs 1 -128 127 0 0\nabs 2 0 255 0 0\nabs 16 -1 1 0 0\nabs 17 -1 1 0 0\n");
    ASSERT_TRUE(pad.plug());
    ASSERT_TRUE(pad.axis(ABS_Z, 255));  // its right trigger
    WaitForTank(true, [](const TankView& v) { return v.y <= 280; });
    ASSERT_TRUE(pad.axis(ABS_Z, 0));
    const std::string err = game->process().stderr_text();
    EXPECT_NE(err.find(config.file("brakmoor/gamecontrollerdb.txt") + ": 2 lines skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("line 2:"), std::string::npos) << err;
}

}  // namespace
}  // namespace flowgame
