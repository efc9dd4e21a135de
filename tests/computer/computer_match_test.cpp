// Whole matches of the computer player against the reference greens on the headless backend:
// every level fires and hits, the levels rank as levels, the computer reacts no faster than
// a person, and in all these matches it keeps its conduct (never parked in contact with
// green, never standing about, never sitting by or camping green's explosion). The long
// ladder is bench_computer_ladder's; these are a few strong cases of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "computer/computer_match.h"

namespace computertest {
namespace {

using computer::Level;

const char* NameOf(Level level) {
    return level == Level::easy ? "easy" : level == Level::normal ? "normal" : "hard";
}

void ExpectGoodConduct(const MatchEnd& end, const std::string& map, Level level) {
    const Conduct c = Judge(end, map, level != Level::hard);
    EXPECT_EQ(c.Total(), 0) << NameOf(level) << " on " << map << ": " << c.first;
}

// Red's hits in a match: the lives green lost.
int RedHits(const MatchEnd& end) { return TTank::kStartLives - end.green_lives; }

class LevelTest : public ::testing::TestWithParam<Level> {};

// Against a green that stands still, every level shoots within the first seconds and hits
// before a minute is out: none of them is a mere target.
TEST_P(LevelTest, FiresSoonAndHitsAStandingGreen) {
    StartPlatform();
    StandingGreen green;
    const MatchEnd end = PlayMatch(ShippedMap(1), GetParam(), green, 1, 60 * kFps);
    int first_shot = -1;
    for (std::size_t i = 0; i < end.frames.size() && first_shot < 0; ++i) {
        if (end.frames[i].red.shot_birth >= 0) first_shot = static_cast<int>(i);
    }
    ASSERT_GE(first_shot, 0) << "red never fired";
    EXPECT_LT(first_shot, 20 * kFps) << "red's first shot came after " << first_shot / kFps << " s";
    EXPECT_GT(RedHits(end), 0);
    ExpectGoodConduct(end, ShippedMap(1), GetParam());
}

// Green drives the same way in two matches and fires in one of them. Red sees the shot a
// reaction time late, as a person would: until then it presses exactly the same keys.
TEST_P(LevelTest, ReactsToAShotNoSoonerThanAPerson) {
    StartPlatform();
    // Green turns to face right and drives at red, the shot fired or not at frame 30.
    class Driving : public GreenPlayer {
    public:
        explicit Driving(bool fires) : fires_(fires) {}
        TankInput Play(const TMatch&) override {
            TankInput keys;
            keys.turn_right = frame_ == 0 || frame_ == 1;
            keys.forward = frame_ >= 2;
            keys.fire = fires_ && frame_ == 30;
            ++frame_;
            return keys;
        }

    private:
        bool fires_;
        int frame_ = 0;
    };
    const auto red_keys = [&](bool fires) {
        Driving green(fires);
        platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
        TMatch match = TMatch::Create(TArena::Create(ShippedMap(2), "incbin::block.png"), bang);
        computer::Player player(GetParam(), match, 3);
        std::vector<TankInput> keys;
        for (int frame = 0; frame < 90; ++frame) {
            FrameInput input;
            input.clock = 1000 + frame * 1000 / kFps;
            input.green = green.Play(match);
            input.red = player.Play(match);
            keys.push_back(input.red);
            match.Update(input);
        }
        EXPECT_TRUE(match.green->bullet || !fires) << "green's shot did not leave";
        return keys;
    };
    const std::vector<TankInput> without = red_keys(false);
    const std::vector<TankInput> with = red_keys(true);
    // The shot is on screen after frame 30; a person needs a sixth of a second at the
    // very least to act on it.
    constexpr int kQuickestReaction = 10;
    for (int frame = 0; frame <= 30 + kQuickestReaction; ++frame) {
        EXPECT_EQ(with[frame], without[frame]) << NameOf(GetParam()) << " acted on the shot at frame " << frame;
    }
}

// Whatever red's player did before, nothing is pressed for a tank that cannot act.
TEST_P(LevelTest, PressesNothingWhileRedExplodes) {
    StartPlatform();
    ChargingGreen green(5);
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    TMatch match = TMatch::Create(TArena::Create(ShippedMap(3), "incbin::block.png"), bang);
    computer::Player player(GetParam(), match, 5);
    int exploding_frames = 0;
    for (int frame = 0; frame < 60 * kFps; ++frame) {
        FrameInput input;
        input.clock = 1000 + frame * 1000 / kFps;
        input.green = green.Play(match);
        const bool exploding = match.red->exploding != 0;
        input.red = player.Play(match);
        if (exploding) {
            ++exploding_frames;
            EXPECT_EQ(input.red.Bits(), 0) << "frame " << frame;
        }
        if (match.Update(input)) break;
    }
    EXPECT_GT(exploding_frames, 0) << "red was never hit: the case was not tried";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::Values(Level::easy, Level::normal, Level::hard),
                         [](const ::testing::TestParamInfo<Level>& level) { return std::string(NameOf(level.param)); });

class StandingGreenTest : public ::testing::TestWithParam<int> {};

// Hard finds its way to a shot round the walls of every shipped map.
TEST_P(StandingGreenTest, HardBeatsItWithinNinetySeconds) {
    StartPlatform();
    StandingGreen green;
    const MatchEnd end = PlayMatch(ShippedMap(GetParam()), Level::hard, green, 1, 90 * kFps);
    EXPECT_TRUE(end.red_won()) << "after " << end.seconds() << " s green has " << end.green_lives << " lives";
    ExpectGoodConduct(end, ShippedMap(GetParam()), Level::hard);
}

std::string MapName(const ::testing::TestParamInfo<int>& map) { return "map" + std::to_string(map.param); }

INSTANTIATE_TEST_SUITE_P(ShippedMaps, StandingGreenTest, ::testing::Values(1, 2, 3), MapName);

struct Record {
    int won = 0;
    int lost = 0;
    int hitless = 0;  // matches in which red never hit
};

constexpr int kSeeds = 4;

// `level` against the green `green_name` on each shipped map with four seeds, three
// minutes at most a match, every match held to the computer's conduct.
Record PlayAround(Level level, const char* green_name) {
    Record r;
    for (int map = 1; map <= 3; ++map) {
        for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
            StartPlatform();
            const auto green = MakeGreen(green_name, seed * 1000 + static_cast<std::uint64_t>(map));
            const MatchEnd end = PlayMatch(ShippedMap(map), level, *green, seed * 1000 + map, 180 * kFps);
            r.won += end.red_won();
            r.lost += end.green_won();
            r.hitless += RedHits(end) == 0;
            ExpectGoodConduct(end, ShippedMap(map), level);
        }
    }
    return r;
}

// The levels feel like levels against the green that drives at red and fires when lined
// up, and hard holds its own against the one that also steps aside. Loose on purpose: who
// wins more, not by how much (the ladder measures that over many more matches).
TEST(LevelCurveTest, EasyLosesToTheChargerNormalIsEvenHardWinsAndAllHit) {
    const Record easy = PlayAround(Level::easy, "charger");
    const Record normal = PlayAround(Level::normal, "charger");
    const Record hard = PlayAround(Level::hard, "charger");
    const Record hard_vs_sidestepper = PlayAround(Level::hard, "sidestepper");
    const auto tally = [](const Record& r) {
        return std::to_string(r.won) + " won, " + std::to_string(r.lost) + " lost";
    };
    SCOPED_TRACE("against the charger: easy " + tally(easy) + "; normal " + tally(normal) + "; hard " +
                 tally(hard) + "; hard against the sidestepper " + tally(hard_vs_sidestepper));
    EXPECT_GT(hard.won, easy.won + 2);
    EXPECT_GT(easy.lost, easy.won);
    EXPECT_GE(normal.won, 3);
    EXPECT_GE(normal.lost, 3);
    EXPECT_GT(hard_vs_sidestepper.won, 2 * hard_vs_sidestepper.lost);
    EXPECT_LE(easy.hitless + normal.hitless + hard.hitless, 1);
}

}  // namespace
}  // namespace computertest
