// Whole matches of the computer player against the reference greens on the headless backend.
#include <gtest/gtest.h>

#include "computer/computer_match.h"

namespace computertest {
namespace {

using computer::Level;

void ExpectGoodConduct(const MatchEnd& end, const std::string& map, Level level) {
    const Conduct c = Judge(end, map, level != Level::hard);
    EXPECT_EQ(c.Total(), 0) << c.first;
}

class StandingGreenTest : public ::testing::TestWithParam<int> {};

TEST_P(StandingGreenTest, HardBeatsItWithinNinetySeconds) {
    StartPlatform();
    StandingGreen green;
    const MatchEnd end = PlayMatch(ShippedMap(GetParam()), Level::hard, green, 1, 90 * kFps);
    EXPECT_TRUE(end.red_won()) << "after " << end.seconds() << " s green has " << end.green_lives << " lives";
    ExpectGoodConduct(end, ShippedMap(GetParam()), Level::hard);
}

std::string MapName(const ::testing::TestParamInfo<int>& map) { return "map" + std::to_string(map.param); }

INSTANTIATE_TEST_SUITE_P(ShippedMaps, StandingGreenTest, ::testing::Values(1, 2, 3), MapName);

}  // namespace
}  // namespace computertest
