// Whole matches against the computer player on the headless backend: it beats a tank that
// does nothing on every shipped map, beats a tank pressing random keys most of the time at
// its hardest level and less often at its easiest, fires only shots that hit a tank that
// stands still, and never stands about.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "computer/computer_match.h"

namespace computertest {
namespace {

constexpr int kFps = 60;

// A player's hands on green's keys: forward held in long stretches, turns and shots tapped
// now and then; the same seed presses the same keys.
class RandomHands {
public:
    explicit RandomHands(unsigned seed) : rng_(seed) {}
    void operator()(int, const TTank& tank) {
        std::uniform_int_distribution<int> d(0, 999);
        if (forward_frames_ <= 0) {
            forward_frames_ = d(rng_) / 4;
            if (d(rng_) < 300) {
                headless::release_key(tank.key_forward);
                forward_frames_ = -forward_frames_ / 4;
            } else {
                headless::press_key(tank.key_forward);
            }
        }
        forward_frames_ += forward_frames_ > 0 ? -1 : 1;
        if (forward_frames_ == 0) forward_frames_ = -1;
        if (d(rng_) < 40) headless::tap_key(tank.key_left);
        if (d(rng_) < 40) headless::tap_key(tank.key_right);
        if (d(rng_) < 60) headless::tap_key(tank.key_fire);
    }

private:
    std::mt19937 rng_;
    int forward_frames_ = 0;
};

// Red's shots: each frame whose state shows a bullet born at another time than before.
int RedShots(const std::vector<FrameState>& frames) {
    int shots = 0;
    int last = -1;
    for (const FrameState& f : frames) {
        if (f.red.shot_birth >= 0 && f.red.shot_birth != last) ++shots;
        last = f.red.shot_birth;
    }
    return shots;
}

// In every 20 s of a match in which red never explodes, red gets at least a cell away from
// where it was at the start of them, or fires (it stood lining up a shot).
void ExpectRedNeverStandsAbout(const std::vector<FrameState>& frames) {
    const std::size_t stretch = 20 * kFps;
    for (std::size_t start = 0; start + stretch <= frames.size(); start += kFps) {
        bool exploded = false, moved = false, fired = false;
        const TankState& first = frames[start].red;
        for (std::size_t i = start; i < start + stretch; ++i) {
            const TankState& red = frames[i].red;
            exploded = exploded || red.exploding != 0;
            moved = moved || std::abs(red.x - first.x) >= 25 || std::abs(red.y - first.y) >= 25;
            fired = fired || (i > start && red.shot_birth >= 0 && red.shot_birth != frames[i - 1].red.shot_birth);
        }
        if (exploded) continue;
        EXPECT_TRUE(moved || fired) << "red stood about from frame " << start << " at "
                                    << first.x << "," << first.y;
    }
}

class StandingGreenTest : public ::testing::TestWithParam<int> {};

// Green neither drives nor fires. Red has to find its way round the walls to a place from
// which a shot hits, and every shot it fires hits: five shots, five lives.
TEST_P(StandingGreenTest, HardBeatsItWithinNinetySecondsFiringOnlyShotsThatHit) {
    StartPlatform();
    std::vector<FrameState> frames;
    const MatchEnd end = PlayMatch(ShippedMap(GetParam()), computer::Level::hard, nullptr, 90 * kFps,
                                   [&](int, const FrameState& s) { frames.push_back(s); });
    EXPECT_TRUE(end.red_won()) << "after " << end.frames << " frames green has " << end.green_lives
                               << " lives, red " << end.red_lives;
    EXPECT_EQ(RedShots(frames), 5);
    EXPECT_EQ(end.red_lives, 5);
    ExpectRedNeverStandsAbout(frames);
}

std::string MapName(const ::testing::TestParamInfo<int>& map) { return "map" + std::to_string(map.param); }

INSTANTIATE_TEST_SUITE_P(ShippedMaps, StandingGreenTest, ::testing::Values(1, 2, 3), MapName);

struct Record {
    int won = 0;
    int lost = 0;
};

// Green presses random keys, the same for both levels: three seeds on each shipped map,
// each match cut off after three minutes.
Record PlayRandomMatches(computer::Level level) {
    Record record;
    for (int map = 1; map <= 3; ++map) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("map " + std::to_string(map) + ", seed " + std::to_string(seed));
            StartPlatform();
            std::vector<FrameState> frames;
            const MatchEnd end = PlayMatch(ShippedMap(map), level, RandomHands(seed * 7 + static_cast<unsigned>(map)),
                                           180 * kFps, [&](int, const FrameState& s) { frames.push_back(s); });
            record.won += end.red_won();
            record.lost += end.green_won();
            ExpectRedNeverStandsAbout(frames);
        }
    }
    return record;
}

TEST(RandomGreenTest, HardWinsMostAndEasyLosesMoreThanHard) {
    const Record hard = PlayRandomMatches(computer::Level::hard);
    const Record easy = PlayRandomMatches(computer::Level::easy);
    EXPECT_GT(hard.won, 9 / 2) << "hard won " << hard.won << " of 9";
    EXPECT_GT(easy.lost, hard.lost) << "easy lost " << easy.lost << ", hard " << hard.lost;
}

}  // namespace
}  // namespace computertest
