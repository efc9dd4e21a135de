// What the players hear: each sound of a match asked for in the frame it belongs to and at
// the place it happens, the game-over sting, and M muting on every screen.
#include <algorithm>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/process.h"

namespace flowtest {
namespace {

using Played = headless::SoundPlayed;

// Sounds by what they are, whichever take was played ("incbin::shot2.wav" is a shot).
constexpr const char* kShot = "incbin::shot";
constexpr const char* kBounce = "incbin::bounce";
constexpr const char* kExplosion = "incbin::explosion";
constexpr const char* kGameOver = "incbin::game_over";
constexpr const char* kEngine = "incbin::engine.wav";
constexpr int kKeyM = 77;

// Presented frames 0 and 1 are the arena choice (the digit is tapped after frame 0); the
// match's first frame is 2.
constexpr int kFirstMatchFrame = 2;

// "incbin::shot2.wav" -> "incbin::shot".
std::string sound_of(std::string name) {
    if (name.size() > 4 && name.ends_with(".wav")) name.resize(name.size() - 4);
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
    return name;
}

// Everything heard, each named by what it is.
std::vector<Played> heard() {
    std::vector<Played> all = headless::sounds_played();
    for (Played& p : all) p.name = sound_of(p.name);
    return all;
}

std::vector<Played> played(const char* name) {
    std::vector<Played> only;
    for (const Played& p : heard()) {
        if (p.name == name) only.push_back(p);
    }
    return only;
}

// A shot: the forward key held for the one frame after `hook` and the fire key tapped, so
// that frame drives one step and fires.
void shoot(Timeline& t, int hook, int forward, int fire) {
    t.press(hook, forward).tap(hook, fire).release(hook + 1, forward);
}

// The green tank turned to face right, the red one to face left, in the match's first
// frames.
void face_each_other(Timeline& t) {
    t.tap(kFirstMatchFrame, key::green_right).tap(kFirstMatchFrame + 1, key::green_right);
    t.tap(kFirstMatchFrame, key::red_left).tap(kFirstMatchFrame + 1, key::red_left);
}

class SoundTest : public FlowTest {
protected:
    // Arena 1 chosen after frame 0; Esc after frame `last`.
    int Play(Timeline t, int last, std::function<void(int)> watch = nullptr) {
        t.tap(0, key::digit1).tap(last, key::esc);
        return Run({pressed("Windowed")}, t, std::move(watch));
    }
};

// A shot is heard in the frame that fires it, where the tank stands after its step; two
// tanks firing in one frame give two shots, each on its own side.
TEST_F(SoundTest, ShotsSoundInTheirFrameAtTheTank) {
    FillMap(1, '0');
    struct Case {
        const char* name;
        bool green, red;
        std::vector<Played> heard;
    };
    const int hook = kFirstMatchFrame + 5;
    const Case cases[] = {
        {"green", true, false, {{kShot, 102, hook + 1}}},
        {"red", false, true, {{kShot, 698, hook + 1}}},
        {"both in one frame", true, true, {{kShot, 102, hook + 1}, {kShot, 698, hook + 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        Timeline t;
        face_each_other(t);
        if (c.green) shoot(t, hook, key::green_forward, key::green_fire);
        if (c.red) shoot(t, hook, key::red_forward, key::red_fire);
        EXPECT_EQ(Play(t, hook + 20), platform::exit_status::ok);
        EXPECT_EQ(heard(), c.heard);
    }
}

// A fire press while the bullet still flies is lost and silent; the press in the very update
// that drops the old bullet fires a new one, and that is a new shot too.
TEST_F(SoundTest, OnlyShotsThatFireAreHeardAndAReplacedBulletIsANewShot) {
    FillMap(1, '0');
    Timeline t;
    face_each_other(t);
    const int start = kFirstMatchFrame + 5;
    t.press(start, key::green_forward);
    for (int f = start; f < start + 600; ++f) t.tap(f, key::green_fire);
    EXPECT_EQ(Play(t, start + 600), platform::exit_status::ok);

    const std::vector<Played> shots = played(kShot);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].frame, start + 1);
    for (std::size_t k = 1; k < shots.size(); ++k) {
        // A bullet lives 4500 ms, 270 frames at 60 a second, give or take one.
        const int gap = shots[k].frame - shots[k - 1].frame;
        EXPECT_GE(gap, 269);
        EXPECT_LE(gap, 272);
        // The tank drives 2 pixels a frame, and each shot is heard where it stands.
        EXPECT_EQ(shots[k].x - shots[k - 1].x, 2 * gap);
    }
    EXPECT_EQ(headless::sounds_played().size(), 3u) << "nothing but the shots";
}

// The left edge of the green bullet's pixels in the presented frame, between the tank and
// the wall; -1 when it is not there.
int bullet_left_edge() {
    for (int x = 130; x < 500; ++x) {
        for (int y = 285; y < 316; ++y) {
            if (headless::presented_pixel(x, y) != kBlack) return x;
        }
    }
    return -1;
}

// A bullet fired at a wall pings in the frame it turns back, where the bullet is then;
// the picture says when and where that is.
TEST_F(SoundTest, ABounceSoundsInTheFrameTheBulletTurnsWhereItIs) {
    // A wall two cells high from x = 500 on, across the tanks' row.
    std::string map(768, '0');
    for (int row : {11, 12}) map[static_cast<std::size_t>(row * 32 + 20)] = '1';
    WriteMap(1, map);
    Timeline t;
    t.tap(kFirstMatchFrame, key::green_right).tap(kFirstMatchFrame + 1, key::green_right);
    const int hook = kFirstMatchFrame + 5;
    shoot(t, hook, key::green_forward, key::green_fire);
    std::vector<int> edge(1000, -1);
    EXPECT_EQ(Play(t, hook + 200, [&](int frame) { edge[static_cast<std::size_t>(frame)] = bullet_left_edge(); }),
              platform::exit_status::ok);

    int turned = -1;
    for (int f = hook + 3; f < hook + 200 && turned < 0; ++f) {
        if (edge[f] >= 0 && edge[f - 1] >= 0 && edge[f] < edge[f - 1]) turned = f;
    }
    ASSERT_GT(turned, 0) << "the bullet never came back";
    const std::vector<Played> pings = played(kBounce);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].frame, turned);
    // The bullet is drawn at its centre and its left edge stands a fixed way off that: 20
    // frames after the shot, clear of the tank, it is 80 pixels on from where it was fired.
    const Played shot = played(kShot).at(0);
    const int clear = edge[static_cast<std::size_t>(shot.frame + 20)];
    ASSERT_GE(clear, 0);
    EXPECT_EQ(pings[0].x - edge[static_cast<std::size_t>(turned)], shot.x + 80 - clear);
}

// Green shoots the red tank five times; each hit explodes at the red tank in the frame the
// hit is shown (one icon fewer), the last one too, though the match ends before drawing it,
// and the game-over screen's sting sounds once, in the middle, with its first frame.
TEST_F(SoundTest, HitsExplodeAtTheTankAndTheLastOneIsFollowedByTheSting) {
    WriteMap(1, std::string(767, '0') + "1");  // a hit needs a solid block in the arena
    Timeline t;
    face_each_other(t);
    for (int k = 0; k < 5; ++k) shoot(t, kFirstMatchFrame + 10 + 300 * k, key::green_forward, key::green_fire);
    std::vector<int> icons_dropped;  // frames showing one red icon fewer than the frame before
    int red_icons = 5, game_over = -1;
    const auto watch = [&](int frame) {
        // The game-over screen stays for 30 frames.
        if (game_over >= 0 && frame == game_over + 30) headless::tap_key(key::esc);
        if (game_over >= 0) return;
        if (shows_game_over()) {
            game_over = frame;
            return;
        }
        int icons = 0;
        for (int i = 1; i <= 5; ++i) icons += headless::presented_pixel(757 - 18 * i, 12) != kBlack;
        if (frame >= kFirstMatchFrame && icons < red_icons) icons_dropped.push_back(frame);
        red_icons = icons;
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t.tap(0, key::digit1), watch), platform::exit_status::ok);
    ASSERT_GT(game_over, 0);
    ASSERT_EQ(icons_dropped.size(), 4u);

    std::vector<Played> expected;
    for (const int f : icons_dropped) expected.push_back({kExplosion, 700, f});
    expected.push_back({kExplosion, 700, game_over});
    EXPECT_EQ(played(kExplosion), expected);
    EXPECT_EQ(played(kGameOver), (std::vector<Played>{{kGameOver, 400, game_over}}));
}

// The frame of a hit may ping too: the red tank's bullet comes off the wall above it in the
// very frame the green bullet hits it. When each happens alone is measured first. Both are
// heard, the explosion started first.
TEST_F(SoundTest, ABounceInTheFrameOfAHitIsHeardWithTheExplosion) {
    std::string map(768, '0');
    for (int col = 26; col <= 30; ++col) map[static_cast<std::size_t>(6 * 32 + col)] = '1';  // above red
    WriteMap(1, map);
    const int green_hook = kFirstMatchFrame + 10;
    const auto green_shot = [&](Timeline& t) {
        t.tap(kFirstMatchFrame, key::green_right).tap(kFirstMatchFrame + 1, key::green_right);
        shoot(t, green_hook, key::green_forward, key::green_fire);
    };
    // Red faces up from the start: one step and a shot straight at the wall.
    const int red_alone_hook = kFirstMatchFrame + 10;

    Timeline alone_green;
    green_shot(alone_green);
    ASSERT_EQ(Play(alone_green, green_hook + 250), platform::exit_status::ok);
    ASSERT_EQ(played(kExplosion).size(), 1u);
    const int hit = played(kExplosion)[0].frame;

    headless::reset();
    Timeline alone_red;
    shoot(alone_red, red_alone_hook, key::red_forward, key::red_fire);
    ASSERT_EQ(Play(alone_red, red_alone_hook + 250), platform::exit_status::ok);
    ASSERT_FALSE(played(kBounce).empty());
    const int bounce_after = played(kBounce)[0].frame - red_alone_hook;

    headless::reset();
    Timeline both;
    green_shot(both);
    shoot(both, hit - bounce_after, key::red_forward, key::red_fire);
    ASSERT_EQ(Play(both, hit + 30), platform::exit_status::ok);
    std::vector<Played> in_hit_frame;
    for (const Played& p : heard()) {
        if (p.frame == hit) in_hit_frame.push_back(p);
    }
    // The explosion starts first: the mix makes room for what matters most.
    ASSERT_EQ(in_hit_frame.size(), 2u);
    EXPECT_EQ(in_hit_frame[0], (Played{kExplosion, 700, hit}));
    EXPECT_EQ(in_hit_frame[1].name, kBounce);
}

// A bullet between two walls a hundred pixels apart pings every 25 frames, and the tank
// between them fires again each time its bullet is gone: a long run of pings and shots.
// None is the same take as the one before it, and every take is heard.
TEST_F(SoundTest, NoShotOrPingRepeatsTheTakeBeforeItAndEveryTakeIsHeard) {
    std::string map(768, '0');
    for (const int row : {11, 12}) {
        for (const int col : {2, 7}) map[static_cast<std::size_t>(row * 32 + col)] = '1';
    }
    WriteMap(1, map);
    Timeline t;
    t.tap(kFirstMatchFrame, key::green_right).tap(kFirstMatchFrame + 1, key::green_right);
    const int start = kFirstMatchFrame + 5;
    for (int k = 0; k < 6; ++k) shoot(t, start + 280 * k, key::green_forward, key::green_fire);
    EXPECT_EQ(Play(t, start + 1700), platform::exit_status::ok);
    for (const char* sound : {kShot, kBounce}) {
        SCOPED_TRACE(sound);
        std::vector<std::string> takes;
        for (const Played& p : headless::sounds_played()) {
            if (sound_of(p.name) == sound) takes.push_back(p.name);
        }
        ASSERT_GE(takes.size(), 5u);
        for (std::size_t k = 1; k < takes.size(); ++k) EXPECT_NE(takes[k], takes[k - 1]) << k;
        for (int take = 1; take <= 3; ++take) {
            const std::string name = std::string(sound) + std::to_string(take) + ".wav";
            EXPECT_NE(std::find(takes.begin(), takes.end(), name), takes.end()) << name;
        }
    }
}

// Each tank's engine runs in every frame its tank drives, where the tank then stands, and in
// no other: green drives right for 30 frames, red up for 10 in the middle of them, then a
// green tank that turns without driving runs nothing.
TEST_F(SoundTest, AnEngineRunsInEachFrameItsTankDrivesWhereTheTankIs) {
    FillMap(1, '0');
    Timeline t;
    t.tap(kFirstMatchFrame, key::green_right).tap(kFirstMatchFrame + 1, key::green_right);
    const int hook = kFirstMatchFrame + 5;
    t.press(hook, key::green_forward).release(hook + 30, key::green_forward);
    t.press(hook + 10, key::red_forward).release(hook + 20, key::red_forward);
    t.tap(hook + 40, key::green_left);
    EXPECT_EQ(Play(t, hook + 60), platform::exit_status::ok);
    std::vector<headless::EngineRun> expected;
    for (int f = hook + 1; f <= hook + 30; ++f) {
        // Red runs its engine after green's in a frame; it drives up, so its x stays.
        expected.push_back({0, kEngine, 100 + 2 * (f - hook), f});
        if (f > hook + 10 && f <= hook + 20) expected.push_back({1, kEngine, 700, f});
    }
    EXPECT_EQ(headless::engines_run(), expected);
}

// M pressed on the arena choice, in a match or on the game-over screen mutes what follows;
// pressed again it unmutes.
TEST_F(SoundTest, MMutesAndUnmutesOnEveryScreen) {
    FillMap(1, '0');
    const int hook = kFirstMatchFrame + 5;
    struct Case {
        const char* name;
        std::vector<int> m_hooks;  // M tapped after these frames
        int shots_heard;           // of the two shots, at hook and hook + 10
    };
    const Case cases[] = {
        {"arena choice", {kFirstMatchFrame - 2}, 0},
        {"match", {hook - 1}, 0},
        {"match, pressed twice between two frames", {hook - 1, hook - 1}, 0},
        {"match, again before the second shot", {hook - 1, hook + 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        Timeline t;
        face_each_other(t);
        for (const int m : c.m_hooks) t.tap(m, kKeyM);
        shoot(t, hook, key::green_forward, key::green_fire);
        shoot(t, hook + 10, key::red_forward, key::red_fire);
        EXPECT_EQ(Play(t, hook + 20), platform::exit_status::ok);
        EXPECT_EQ(static_cast<int>(played(kShot).size()), c.shots_heard);
    }
}

// On the game-over screen M mutes too: the next match is silent, and its sting as well.
TEST_F(SoundTest, MOnTheGameOverScreenSilencesTheNextMatch) {
    WriteMap(1, std::string(767, '0') + "1");
    Timeline t;
    face_each_other(t);
    for (int k = 0; k < 5; ++k) shoot(t, kFirstMatchFrame + 10 + 300 * k, key::green_forward, key::green_fire);
    int game_over = -1, second_match = -1;
    const auto watch = [&](int frame) {
        if (game_over < 0 && shows_game_over()) {
            game_over = frame;
            headless::tap_key(kKeyM);
        }
        if (game_over < 0) return;
        if (frame == game_over + 1) headless::tap_key(key::p);
        if (frame == game_over + 2) headless::tap_key(key::digit1);
        if (frame == game_over + 3) second_match = frame + 1;
        if (second_match > 0 && frame == second_match + 5) {
            headless::press_key(key::green_forward);
            headless::tap_key(key::green_fire);
        }
        if (second_match > 0 && frame == second_match + 20) headless::tap_key(key::esc);
    };
    EXPECT_EQ(Run({pressed("Windowed")}, t.tap(0, key::digit1), watch), platform::exit_status::ok);
    ASSERT_GT(second_match, 0);
    for (const Played& p : heard()) EXPECT_LE(p.frame, game_over) << p.name;
    EXPECT_EQ(played(kGameOver).size(), 1u);
}

// M changes nothing but the sound: the same match with M pressed now and then looks the same
// frame for frame.
TEST_F(SoundTest, MChangesNothingOnScreen) {
    WriteMap(1, std::string(767, '0') + "1");
    const auto match = [](bool with_m) {
        Timeline t;
        face_each_other(t);
        shoot(t, kFirstMatchFrame + 10, key::green_forward, key::green_fire);
        shoot(t, kFirstMatchFrame + 12, key::red_forward, key::red_fire);
        if (with_m) {
            for (int f = 0; f < 200; f += 7) t.tap(f, kKeyM);
        }
        return t;
    };
    // One FNV-1a hash of each presented frame.
    const auto hash = [] {
        std::uint64_t h = 1469598103934665603u;
        for (const std::uint8_t b : headless::presented_frame()) h = (h ^ b) * 1099511628211u;
        return h;
    };
    std::vector<std::uint64_t> plain, muted;
    EXPECT_EQ(Play(match(false), 200, [&](int) { plain.push_back(hash()); }), platform::exit_status::ok);
    headless::reset();
    EXPECT_EQ(Play(match(true), 200, [&](int) { muted.push_back(hash()); }), platform::exit_status::ok);
    ASSERT_EQ(plain.size(), muted.size());
    for (std::size_t f = 0; f < plain.size(); ++f) EXPECT_TRUE(plain[f] == muted[f]) << "frame " << f;
}

}  // namespace
}  // namespace flowtest
