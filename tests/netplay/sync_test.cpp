// The match can be saved, restored and played again exactly: rolled back by several frames
// every frame and played forward, it stays the match played straight through.
#include <gtest/gtest.h>

#include <any>
#include <deque>

#include "controls/controls.h"
#include "net_match.h"
#include "netplay/net_state.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace {

using namespace net_test;

class SyncTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { FreshProcess(); }
};

TEST_P(SyncTest, RolledBackEveryFrameAndReplayedEqualsStraightPlay) {
    const TArenaRef arena = ShippedArena(GetParam());
    constexpr std::size_t kFrames = 20000;
    const std::vector<TankInput> green = RandomSamples(100u + static_cast<unsigned>(GetParam()), kFrames);
    const std::vector<TankInput> red = RandomSamples(200u + static_cast<unsigned>(GetParam()), kFrames);
    const StraightPlay straight = PlayStraight(arena, green, red);

    // The match as the rollback session plays it: saved, loaded, advanced and hashed.
    netplay::MatchGame game(TMatch::Create(arena, nullptr), kStartClock);
    std::deque<std::any> saved;  // saved[i]: the state at the start of frame first + i
    std::uint32_t first = 0;
    int hits = 0;
    for (std::uint32_t f = 0; f < straight.hashes.size(); ++f) {
        saved.push_back(game.Save());
        if (saved.size() > 9) {
            saved.pop_front();
            ++first;
        }
        const int lives = game.Match().green->lives + game.Match().red->lives;
        game.Advance(f, green[f].Bits(), red[f].Bits());
        // Back 1..8 frames to a saved state (each is gone back to several times), then
        // forward again to where we were.
        const std::uint32_t back = std::min<std::uint32_t>(1 + f % 8, f + 1 - first);
        game.Load(saved[f + 1 - back - first]);
        for (std::uint32_t g = f + 1 - back; g <= f; ++g) game.Advance(g, green[g].Bits(), red[g].Bits());
        ASSERT_EQ(game.Hash(), straight.hashes[f]) << "frame " << f;
        hits += lives - (game.Match().green->lives + game.Match().red->lives);
    }
    // A replay that never met a bullet, a hit or an explosion would prove little.
    EXPECT_GT(hits, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryShippedMap, SyncTest, ::testing::Values(1, 2, 3),
                         [](const auto& param_info) { return "map" + std::to_string(param_info.param); });

// A network side gives its tank the raw sample of each frame; the tank must see exactly
// what it would read from the keyboard in one-keyboard play: presses made while it
// explodes wait for its first update after, several presses read as one.
class NetKeys : public ::testing::Test {
protected:
    void SetUp() override {
        FreshProcess();
        platform::open_display(800, 600, 0, 60, 0);
    }

    // The same presses each time: green turns to face red, drives at it and fires often;
    // red turns and fires in place, now and then several presses in one frame.
    struct Hands {
        std::mt19937 rng{5};
        std::uniform_int_distribution<int> d{0, 99};
        // Presses this frame's keys; returns how many presses it made.
        int Press(std::uint32_t f) {
            namespace hl = platform::headless;
            const TankKeys green = KeySet::Defaults().green;
            const TankKeys red = KeySet::Defaults().red;
            if (f == 1 || f == 2) hl::tap_key(green.right);
            if (f == 3) hl::press_key(green.forward);
            if (f > 3 && d(rng) < 20) hl::tap_key(green.fire);
            int presses = 0;
            for (const int key : {red.left, red.right, red.fire, red.fire}) {
                if (d(rng) < 6) {
                    hl::tap_key(key);
                    ++presses;
                }
            }
            return presses;
        }
    };
    static constexpr std::uint32_t kFrames = 5000;
};

TEST_F(NetKeys, ActAsTheyDoFromOneKeyboard) {
    // Open ground with one solid block in the far corner: the hit test runs, nothing is in
    // the way of green's shots at red.
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(std::string(767, '0') + "1");

    // One keyboard: each tank reads its keys only when it updates.
    TMatch keyboard = TMatch::Create(arena, nullptr);
    std::vector<std::uint64_t> expected;
    int presses_while_exploding = 0;
    int hits = 0;
    Hands hands;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        const int presses = hands.Press(f);
        if (keyboard.red->exploding) presses_while_exploding += presses;
        const int lives = keyboard.red->lives;
        const bool over = keyboard.Update(ReadLocalFrame(KeySet::Defaults(), keyboard, netplay::FrameClock(kStartClock, f)));
        hits += lives - keyboard.red->lives;
        expected.push_back(keyboard.StateHash());
        if (over) break;
    }
    ASSERT_GT(hits, 0);
    ASSERT_GT(presses_while_exploding, 0);

    // The network side: every key sampled every frame, the match holding the presses.
    platform::flush_keyboard();
    netplay::NetState net = StartOf(arena);
    const auto sample = [](const TankKeys& t) {
        TankInput s;
        s.turn_left = platform::key_hit_count(t.left) != 0;
        s.turn_right = platform::key_hit_count(t.right) != 0;
        s.forward = platform::key_is_down(t.forward) != 0;
        s.fire = platform::key_hit_count(t.fire) != 0;
        return s;
    };
    Hands same_hands;
    for (std::uint32_t f = 0; f < expected.size(); ++f) {
        same_hands.Press(f);
        const TankInput green_sample = sample(KeySet::Defaults().green);
        const TankInput red_sample = sample(KeySet::Defaults().red);
        netplay::PlayNetFrame(net, green_sample, red_sample, netplay::FrameClock(kStartClock, f));
        ASSERT_EQ(net.match.StateHash(), expected[f]) << "frame " << f;
    }
}

}  // namespace
