// The computer player's ladder: each level against each reference green on every shipped
// map and on the test maze with several seeds, each match cut off after three minutes.
// Prints one row per level, green and arena, and one over the three shipped maps ("all"):
// red's wins and losses, the mean match length, both sides' shots a match and hit rates,
// the matches in which red never hit ("no_hit"), the longest green was there to hit without
// being hit ("wait_s", the most of any match), and how often red broke its conduct (parked
// in contact, standing about, stalled, sitting by an explosion, camping one, a hit within
// half a second of green's return). Targets: easy fires and hits in every match but loses at
// least 60% against the charger on every shipped map; normal wins 40-60% against the
// charger; hard wins most against the sidestepper; no level wins every match against the
// sidestepper; every level hits the parker, the squatter and the still green within 30 s
// ("wait_s") on every arena, the maze too; no breaches.
//
//   bench_computer_ladder [seeds per map] [seconds per match] [level] [green]
//
// Defaults: 16 seeds (16 matches an arena, 48 over the shipped maps), 180 s, every level and
// every green.
//
// With BRAKMOOR_LADDER_MATCHES set, each match is printed too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "computer/computer_match.h"

namespace {

using namespace computertest;

struct Tally {
    int matches = 0, won = 0, lost = 0, hitless = 0;
    double seconds = 0;
    int red_shots = 0, red_hits = 0, green_shots = 0, green_hits = 0;
    int breaches = 0;
    int longest_wait = 0;  // frames

    void Add(const Tally& t) {
        matches += t.matches;
        won += t.won;
        lost += t.lost;
        hitless += t.hitless;
        seconds += t.seconds;
        red_shots += t.red_shots;
        red_hits += t.red_hits;
        green_shots += t.green_shots;
        green_hits += t.green_hits;
        breaches += t.breaches;
        longest_wait = std::max(longest_wait, t.longest_wait);
    }
};

const char* LevelName(computer::Level level) {
    switch (level) {
        case computer::Level::easy:
            return "easy";
        case computer::Level::normal:
            return "normal";
        case computer::Level::hard:
            break;
    }
    return "hard";
}

void PrintRow(const char* level, const char* green, const char* arena, const Tally& t) {
    const auto rate = [](int hits, int shots) { return shots > 0 ? 100.0 * hits / shots : 0.0; };
    std::printf("%-7s %-12s %-6s %5d %5d %5d %8.1f %10.1f %9.0f %10.1f %9.0f %7d %7.1f %8d\n", level, green, arena,
                t.matches, t.won, t.lost, t.seconds / t.matches, static_cast<double>(t.red_shots) / t.matches,
                rate(t.red_hits, t.red_shots), static_cast<double>(t.green_shots) / t.matches,
                rate(t.green_hits, t.green_shots), t.hitless, static_cast<double>(t.longest_wait) / kFps,
                t.breaches);
    std::fflush(stdout);
}

int Number(const char* text, int fallback) {
    if (!text || text[0] == '-') return fallback;
    const int n = std::atoi(text);
    return n > 0 ? n : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    // scripts/bench hands every benchmark its own options: those are not ours.
    const int seeds = Number(argc > 1 ? argv[1] : nullptr, 16);
    const int seconds = Number(argc > 2 ? argv[2] : nullptr, 180);
    const std::string only_level = argc > 3 && argv[3][0] != '-' ? argv[3] : "";
    const std::string only_green = argc > 4 && argv[4][0] != '-' ? argv[4] : "";
    const bool each_match = std::getenv("BRAKMOOR_LADDER_MATCHES") != nullptr;
    StartPlatform();
    std::printf("%-7s %-12s %-6s %5s %5s %5s %8s %10s %9s %10s %9s %7s %7s %8s\n", "level", "green", "arena", "games",
                "won", "lost", "mean_s", "red_shots", "red_hit%", "grn_shots", "grn_hit%", "no_hit", "wait_s",
                "breaches");
    const char* const arenas[] = {"map1", "map2", "map3", "maze"};
    for (const computer::Level level : {computer::Level::easy, computer::Level::normal, computer::Level::hard}) {
        if (!only_level.empty() && only_level != LevelName(level)) continue;
        for (const char* green_name : kGreenNames) {
            if (!only_green.empty() && only_green != green_name) continue;
            Tally shipped;
            for (int map = 1; map <= 4; ++map) {
                const std::string file = map <= 3 ? ShippedMap(map) : MazeMap();
                Tally t;
                for (int seed = 1; seed <= seeds; ++seed) {
                    const std::uint64_t s = static_cast<std::uint64_t>(seed * 1000 + map);
                    const auto green = MakeGreen(green_name, s);
                    const MatchEnd end = PlayMatch(file, level, *green, s, seconds * kFps);
                    const Conduct conduct = Judge(end, file, level != computer::Level::hard);
                    ++t.matches;
                    t.won += end.red_won();
                    t.lost += end.green_won();
                    t.seconds += end.seconds();
                    const int red_hits = TTank::kStartLives - end.green_lives;
                    t.red_shots += end.Shots(true);
                    t.red_hits += red_hits;
                    t.green_shots += end.Shots(false);
                    t.green_hits += TTank::kStartLives - end.red_lives;
                    if (red_hits == 0) ++t.hitless;
                    t.breaches += conduct.Total();
                    t.longest_wait = std::max(t.longest_wait, LongestWaitForHit(end));
                    if (each_match) {
                        std::printf("  %s seed %d: %.1f s, lives green %d red %d, shots red %d green %d, "
                                    "wait %.1f s%s%s\n",
                                    arenas[map - 1], seed, end.seconds(), end.green_lives, end.red_lives,
                                    end.Shots(true), end.Shots(false),
                                    static_cast<double>(LongestWaitForHit(end)) / kFps,
                                    conduct.first.empty() ? "" : ", first breach: ", conduct.first.c_str());
                    }
                }
                PrintRow(LevelName(level), green_name, arenas[map - 1], t);
                if (map <= 3) shipped.Add(t);
            }
            PrintRow(LevelName(level), green_name, "all", shipped);
        }
    }
    return 0;
}
