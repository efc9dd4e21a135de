// The computer never gets stuck and never shoots a player who has just come back: against
// a green that drives up close and parks, against one that stands in a maze where the way
// to it runs far round the walls, and against greens that get hit often, every level keeps
// moving or firing, hits a parked green within half a minute, and lands no hit in the first
// half second after green's explosion ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "computer/computer_match.h"

namespace computertest {
namespace {

using computer::Level;

const char* NameOf(Level level) {
    return level == Level::easy ? "easy" : level == Level::normal ? "normal" : "hard";
}

constexpr Level kLevels[] = {Level::easy, Level::normal, Level::hard};

std::string ArenaName(const std::string& map) { return map == MazeMap() ? "the maze" : map; }

// Against a player parked anywhere reachable every level lands a hit within 30 s of the
// start, and again within 30 s of each return, never stalling meanwhile. The parker sits
// down close to red: at 60 pixels the tanks nearly touch, at 100 it is within the distance
// red backs off from, at 140 it is close but not in contact.
TEST(HuntTest, EveryLevelHitsAParkedPlayerWithinHalfAMinuteOnEveryArena) {
    const std::string arenas[] = {ShippedMap(1), ShippedMap(2), ShippedMap(3), MazeMap()};
    for (const Level level : kLevels) {
        for (const std::string& map : arenas) {
            for (const int park : {60, 100, 140}) {
                StartPlatform();
                ParkingGreen green(park);
                const MatchEnd end = PlayMatch(map, level, green, 77 + static_cast<std::uint64_t>(park), 75 * kFps);
                SCOPED_TRACE(std::string(NameOf(level)) + " on " + ArenaName(map) + ", green parking at " +
                             std::to_string(park) + " px");
                EXPECT_LE(LongestWaitForHit(end), 30 * kFps)
                    << "green waited " << LongestWaitForHit(end) / kFps << " s for a hit";
                const Conduct c = Judge(end, map, level != Level::hard);
                EXPECT_EQ(c.Total(), 0) << c.first;
            }
        }
    }
}

// Green drives off to a place of its own, picked at random, and sits there: wherever it
// parks, every level finds it and hits it within 30 s, again and again.
TEST(HuntTest, EveryLevelHitsAPlayerParkedAnywhere) {
    const std::string arenas[] = {ShippedMap(1), ShippedMap(2), ShippedMap(3), MazeMap()};
    for (const Level level : kLevels) {
        for (const std::string& map : arenas) {
            // 9004 sends green to the maze's left corridor, where the way to it keeps closer to
            // it than usual: the way must be found afresh when that changes.
            for (const std::uint64_t seed : {1u, 2u, 3u, 9004u}) {
                StartPlatform();
                const auto green = MakeGreen("squatter", seed);
                const MatchEnd end = PlayMatch(map, level, *green, seed, 75 * kFps);
                SCOPED_TRACE(std::string(NameOf(level)) + " on " + ArenaName(map) + ", seed " + std::to_string(seed));
                EXPECT_LE(LongestWaitForHit(end), 30 * kFps)
                    << "green waited " << LongestWaitForHit(end) / kFps << " s for a hit";
                const Conduct c = Judge(end, map, level != Level::hard);
                EXPECT_EQ(c.Total(), 0) << c.first;
            }
        }
    }
}

// In the maze green stands where red sees it across a wall, with a dead end just below it:
// the way runs up two corridors, across and down. Every level finds it and hits within 30
// s, again and again.
TEST(HuntTest, EveryLevelFindsItsWayToAStandingPlayerInTheMaze) {
    for (const Level level : kLevels) {
        for (const std::uint64_t seed : {3u, 4u}) {
            StartPlatform();
            StandingGreen green;
            const MatchEnd end = PlayMatch(MazeMap(), level, green, seed, 60 * kFps);
            SCOPED_TRACE(std::string(NameOf(level)) + ", seed " + std::to_string(seed));
            EXPECT_LT(end.green_lives, TTank::kStartLives) << "red never hit green in the maze";
            EXPECT_LE(LongestWaitForHit(end), 30 * kFps)
                << "green waited " << LongestWaitForHit(end) / kFps << " s for a hit";
            const Conduct c = Judge(end, MazeMap(), level != Level::hard);
            EXPECT_EQ(c.Total(), 0) << c.first;
        }
    }
}

// Green comes back from its explosion and has half a second to get going before it can
// be hit again, on every level, however often it is hit: the greens that are hit most (one
// standing, one driving at red) on every arena, with a few seeds.
TEST(FairReturnTest, NoHitLandsInTheFirstHalfSecondAfterAnExplosion) {
    const std::string arenas[] = {ShippedMap(1), ShippedMap(2), ShippedMap(3), MazeMap()};
    int returns = 0;  // explosions green came back from, in all the matches
    for (const Level level : kLevels) {
        for (const std::string& map : arenas) {
            for (const char* green_name : {"still", "charger"}) {
                for (std::uint64_t seed = 1; seed <= 2; ++seed) {
                    StartPlatform();
                    const auto green = MakeGreen(green_name, seed);
                    const MatchEnd end = PlayMatch(map, level, *green, seed * 31, 120 * kFps);
                    const Conduct c = Judge(end, map, level != Level::hard);
                    EXPECT_EQ(c.quick_return_hits, 0) << NameOf(level) << " against the " << green_name << " on "
                                                      << ArenaName(map) << ", seed " << seed << ": " << c.first;
                    for (std::size_t i = 1; i < end.frames.size(); ++i) {
                        returns += end.frames[i - 1].green.exploding != 0 && end.frames[i].green.exploding == 0;
                    }
                }
            }
        }
    }
    // The case was tried: green came back many times.
    EXPECT_GT(returns, 100);
}

// The other tank walled off where no way and no shot reaches it: the computer keeps
// driving about (no stand of over two seconds) and does nothing odd, and the match runs on
// without a hit.
TEST(HuntTest, WhereNoWayLeadsToTheOtherTankItStillNeverStalls) {
    const std::filesystem::path map = std::filesystem::temp_directory_path() / "brakmoor_walled_off_map.txt";
    {
        std::ofstream out(map);
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 32; ++column) {
                const bool wall = row == 0 || row == 23 || column == 0 || column == 31 || column == 16;
                out << (wall ? '1' : '0');
            }
            out << '\n';
        }
    }
    for (const Level level : kLevels) {
        StartPlatform();
        StandingGreen green;
        const MatchEnd end = PlayMatch(map.string(), level, green, 9, 40 * kFps);
        EXPECT_EQ(end.green_lives, TTank::kStartLives) << NameOf(level);
        EXPECT_EQ(end.red_lives, TTank::kStartLives) << NameOf(level);
        const Conduct c = Judge(end, map.string(), level != Level::hard);
        EXPECT_EQ(c.stalled, 0) << NameOf(level) << ": " << c.first;
    }
    std::filesystem::remove(map);
}

}  // namespace
}  // namespace computertest
