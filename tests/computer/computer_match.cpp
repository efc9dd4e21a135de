/*
 * Plays headless matches a frame at a time and grades them afterwards. PlayMatch drives a TMatch
 * with a made-up 60 fps clock and asks green, then the computer if a level is given, for keys. It
 * records both tanks after every update into MatchEnd, stopping at frame_limit or when Update
 * reports the match over. Judge and LongestWaitForHit then read only those recorded frames, plus
 * the map file for cover. Tests call StartPlatform before each match, since PlayMatch loads images
 * through the platform.
 */
#include "computer_match.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "arena/arena.h"
#include "assets/assets.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/image.h"
#include "support/map_files.h"

namespace computertest {

namespace {

// The millisecond schedule of a window at 60 frames a second: 16, 17, 17 ms.
int NextClock(int clock, int frame) { return clock + (frame % 3 == 0 ? 16 : 17); }

// Thread CPU time rather than wall time, so a `think` measurement counts only this thread's work
// and not time it spent descheduled.
double ThreadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

TankState StateOf(const TTank& t) {
    // Initialised in TankState's field order. Without a bullet the shot fields stay -1, 0, 0, and
    // Shots and Judge read -1 as no shot.
    TankState s{t.x, t.y, t.lives, t.exploding, t.angle, -1, 0, 0};
    if (t.bullet) {
        s.shot_birth = t.bullet->birth_time;
        s.shot_x = t.bullet->x;
        s.shot_y = t.bullet->y;
    }
    return s;
}

// Whether the straight line between two centres crosses a solid cell: one tank is behind
// cover from the other.
bool Covered(const TArena& arena, int x0, int y0, int x1, int y1) {
    // Samples the segment about every 4 pixels, both ends included: centres 100 px apart give 26
    // steps of about 3.8 px.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 4 + 1;
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps;
        const int y = y0 + (y1 - y0) * i / steps;
        // Points left of, above or past the row width are skipped rather than taken as cover;
        // points below the map fall out on the size check.
        if (x < 0 || y < 0 || x >= TArena::kRowWrap) continue;
        const std::size_t cell = static_cast<std::size_t>(y / TArena::kCellSize) * TArena::kRowCells +
                                 static_cast<std::size_t>(x / TArena::kCellSize);
        if (cell < arena.blocks.size() && arena.blocks[cell].frame == TArena::kSolidFrame) return true;
    }
    return false;
}

}  // namespace

void StartPlatform() {
    platform::headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
}

std::string ShippedMap(int n) { return mapfiles::path(BRAKMOOR_MAPS_DIR, n); }

std::string MazeMap() { return BRAKMOOR_TEST_MAZE; }

int MatchEnd::Shots(bool red) const {
    int shots = 0;
    int last = -1;
    for (const FrameState& f : frames) {
        const int birth = red ? f.red.shot_birth : f.green.shot_birth;
        // A shot is counted on each frame whose birth time is set and differs from the frame
        // before, so one bullet seen over many frames counts once.
        if (birth >= 0 && birth != last) ++shots;
        last = birth;
    }
    return shots;
}

MatchEnd PlayMatch(const std::string& map, std::optional<computer::Level> level, GreenPlayer& green,
                   std::uint64_t seed, int frame_limit, const std::function<void(double)>& think) {
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(bang);
    TMatch match = TMatch::Create(TArena::Create(map, "incbin::block.png"), bang);
    std::optional<computer::Player> player;
    if (level) player.emplace(*level, match, seed);
    MatchEnd end;
    // With NextClock the clock runs 1016, 1033, 1050, …: exactly 1000 ms every 60 frames.
    int clock = 1000;
    for (int frame = 0; frame < frame_limit; ++frame) {
        clock = NextClock(clock, frame);
        FrameInput input;
        input.clock = clock;
        // Green chooses before red, and both see the match as the previous update left it.
        input.green = green.Play(match);
        if (player) {
            const double start = think ? ThreadMicroseconds() : 0.0;
            input.red = player->Play(match);
            if (think) think(ThreadMicroseconds() - start);
        }
        const bool over = match.Update(input);
        // Recorded after Update, including the update that ended the match, so frames holds one
        // entry per update played.
        end.frames.push_back(FrameState{StateOf(*match.green), StateOf(*match.red), clock});
        if (over) break;
    }
    end.green_lives = match.green->lives;
    end.red_lives = match.red->lives;
    return end;
}

Conduct Judge(const MatchEnd& end, const std::string& map, bool respite) {
    TArena arena;
    // Loaded here only so Covered can test the line between the tanks.
    arena.Load(map);
    Conduct c;
    const auto breach = [&](int& count, std::size_t frame, const char* what) {
        // Only the first breach is described; later ones just add to their counts.
        if (c.first.empty()) c.first = std::string(what) + " at frame " + std::to_string(frame);
        ++count;
    };
    int parked = 0, standing = 0, sitting = 0, stalled = 0;
    int explosion_end = -1;         // the frame green's last explosion ended in
    int clock_at_end = 0;
    // Starts at frame 1 because every rule compares with the frame before, so frame 0 is never
    // still.
    for (std::size_t i = 1; i < end.frames.size(); ++i) {
        const FrameState& f = end.frames[i];
        const FrameState& before = end.frames[i - 1];
        const bool still = f.red.x == before.red.x && f.red.y == before.red.y && f.red.exploding == 0;

        const bool touching = std::abs(f.red.x - f.green.x) < 50 && std::abs(f.red.y - f.green.y) < 50;
        // Each counter counts consecutive frames and resets when its condition fails. A breach
        // fires only when the counter equals its limit plus one, so one stretch counts once
        // however long it lasts: parked fires on the 61st frame.
        parked = still && touching ? parked + 1 : 0;
        if (parked == kFps + 1) breach(c.parked_in_contact, i, "parked in contact");

        const bool excused = f.green.exploding != 0 ||
                             (f.red.shot_birth >= 0 && Covered(arena, f.red.x, f.red.y, f.green.x, f.green.y));
        standing = still && !excused ? standing + 1 : 0;
        if (standing == 2 * kFps + 1) breach(c.standing_about, i, "standing about");

        const bool fired = f.red.shot_birth >= 0 && f.red.shot_birth != before.red.shot_birth;
        const bool both_whole = f.red.exploding == 0 && f.green.exploding == 0;
        stalled = still && !fired && both_whole ? stalled + 1 : 0;
        if (stalled == 2 * kFps + 1) breach(c.stalled, i, "stalled");

        // A tank's picture and a bullet's reach 44 pixels from its centre at most: within a
        // drive step more, any move may meet the lying shot.
        const bool beside_shot = f.green.shot_birth >= 0 && std::abs(f.green.shot_x - f.red.x) < 48 &&
                                 std::abs(f.green.shot_y - f.red.y) < 48;
        sitting = still && f.green.exploding != 0 && !beside_shot ? sitting + 1 : 0;
        if (sitting == kFps + 1) breach(c.sat_by_explosion, i, "sat by the explosion");

        // Marks the frame where green stops exploding; its clock lets camped hits be told apart by
        // shot birth time.
        if (before.green.exploding != 0 && f.green.exploding == 0) {
            explosion_end = static_cast<int>(i);
            clock_at_end = f.clock;
        }
        // Red's shot hit green in this frame: it was in flight in the frame before.
        if (respite && f.green.lives < before.green.lives && f.green.exploding != 0 && explosion_end >= 0 &&
            static_cast<int>(i) - explosion_end <= kFps && before.red.shot_birth >= 0 &&
            before.red.shot_birth < clock_at_end) {
            breach(c.camped_hits, i, "camped hit");
        }
        // Green's first update after its explosion is in the frame after the one it ended in.
        if (f.green.lives < before.green.lives && explosion_end >= 0 &&
            static_cast<int>(i) - explosion_end <= kFps / 2) {
            breach(c.quick_return_hits, i, "hit on the return");
        }
    }
    return c;
}

int LongestWaitForHit(const MatchEnd& end) {
    int longest = 0, waiting = 0;
    for (std::size_t i = 0; i < end.frames.size(); ++i) {
        const FrameState& f = end.frames[i];
        const bool hit = i > 0 && f.green.lives < end.frames[i - 1].green.lives;
        // A hit closes the stretch, counting its own frame. Exploding frames are skipped, so the
        // next stretch starts once green is back.
        if (hit) {
            longest = std::max(longest, waiting + 1);
            waiting = 0;
        } else if (f.green.exploding == 0) {
            ++waiting;
        }
    }
    // Also counts the stretch still running when the match ended without a further hit.
    return std::max(longest, waiting);
}

}  // namespace computertest
