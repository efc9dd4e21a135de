// The soak: an hour of play at 60 frames a second (216,000 frames) on each shipped map, on
// the headless backend, both players pressing random keys. Every frame it checks what must
// always hold; at the end it prints what happened and how the heap and the textures moved.
// Exits 1 on the first broken rule. Run by scripts/soak, not by ctest.
//
//   combat_soak [frames per map] [seed] [draw arena: 0 or 1] [maps, e.g. 13; default 123]
//
// The frames are the game's match frames. The arena's own picture (768 software-drawn cells
// a frame) is left out unless asked for: it is no part of combat and takes most of the time.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/match.h"
#include "controls/controls.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/keyboard.h"
#include "heap_in_use.h"
#include "support/map_files.h"

namespace {

[[noreturn]] void Broken(const std::string& what, int map, long frame) {
    std::fprintf(stderr, "map %d frame %ld: %s\n", map, frame, what.c_str());
    std::exit(1);
}

bool IsHeading(float a) {
    for (int h = 0; h < 8; ++h) {
        if (a == static_cast<float>(45 * h)) return true;
    }
    return false;
}

bool IsBulletVelocity(int dx, int dy) {
    const bool x_ok = dx == 4 || dx == -4 || dx == 0;
    const bool y_ok = dy == 4 || dy == -4 || dy == 0;
    return x_ok && y_ok && (dx != 0 || dy != 0);
}

// A player's hands: forward held in long stretches, turns and shots tapped now and then.
struct Player {
    int forward_frames = 0;
    void Press(std::mt19937& rng, const TTank& tank) {
        const TankKeys keys = tank.is_left ? KeySet::Defaults().green : KeySet::Defaults().red;
        std::uniform_int_distribution<int> d(0, 999);
        if (forward_frames <= 0) {
            forward_frames = d(rng) / 4;
            if (d(rng) < 300) {
                platform::headless::release_key(keys.forward);
                forward_frames = -forward_frames / 4;
            } else {
                platform::headless::press_key(keys.forward);
            }
        }
        forward_frames += forward_frames > 0 ? -1 : 1;
        if (forward_frames == 0) forward_frames = -1;
        if (d(rng) < 40) platform::headless::tap_key(keys.left);
        if (d(rng) < 40) platform::headless::tap_key(keys.right);
        if (d(rng) < 60) platform::headless::tap_key(keys.fire);
        if (d(rng) < 3) {  // a burst of presses between two frames
            for (int i = 0; i < 3; ++i) platform::headless::tap_key(keys.fire);
        }
    }
};

// An arena that draws nothing, for a soak of combat alone.
struct UndrawnArena : TArena {
    void Draw() override {}
};

struct Snapshot {
    int x, y, lives, exploding;
    float angle;
    explicit Snapshot(const TTank& t)
        : x(t.x), y(t.y), lives(t.lives), exploding(t.exploding), angle(t.angle) {}
};

struct Totals {
    long matches = 0, shots = 0, hits = 0;
};

void SoakMap(int map, long frames, unsigned seed, bool draw_arena, Totals& totals) {
    std::mt19937 rng(seed);
    const std::string path = mapfiles::path(BRAKMOOR_MAPS_DIR, map);
    auto bang = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(bang);
    TMatch match;
    auto new_match = [&] {
        TArenaRef arena = std::make_shared<UndrawnArena>();
        if (draw_arena) arena = std::make_shared<TArena>();
        arena->SetImage("incbin::block.png");
        arena->Load(path);
        match = TMatch::Create(arena, bang);
        ++totals.matches;
    };
    new_match();
    if (!match.arena->FirstSolidBlock()) Broken("the map has no solid blocks: " + path, map, 0);
    Player green_hands, red_hands;
    std::size_t heap_early = 0, heap_peak = 0;
    int drawables_early = 0, drawables_peak = 0;
    for (long frame = 0; frame < frames; ++frame) {
        TTank* const green = match.green.get();
        TTank* const red = match.red.get();
        green_hands.Press(rng, *green);
        red_hands.Press(rng, *red);
        const Snapshot g0(*green), r0(*red);
        // Held, so that a new bullet cannot take the address of the one dropped this frame.
        TBulletRef g_shot = green->bullet;
        TBulletRef r_shot = red->bullet;
        const bool over = match.Update(ReadLocalFrame(KeySet::Defaults(), match, platform::millisecond_clock()));

        for (const auto& [before, tank] : {std::pair{g0, green}, std::pair{r0, red}}) {
            if (!IsHeading(tank->angle)) Broken("heading " + std::to_string(tank->angle), map, frame);
            if (std::abs(tank->x - before.x) > 4 || std::abs(tank->y - before.y) > 4) {
                Broken("a jump from " + std::to_string(before.x) + "," + std::to_string(before.y) +
                           " to " + std::to_string(tank->x) + "," + std::to_string(tank->y),
                       map, frame);
            }
            if (before.exploding && (tank->x != before.x || tank->y != before.y || tank->angle != before.angle)) {
                Broken("an exploding tank moved or turned", map, frame);
            }
            if (tank->lives > before.lives) Broken("lives rose", map, frame);
            if (tank->lives < before.lives) ++totals.hits;
            if (tank->bullet && !IsBulletVelocity(tank->bullet->dx, tank->bullet->dy)) {
                Broken("bullet velocity " + std::to_string(tank->bullet->dx) + "," +
                           std::to_string(tank->bullet->dy),
                       map, frame);
            }
        }
        if (green->bullet && green->bullet != g_shot) ++totals.shots;
        if (red->bullet && red->bullet != r_shot) ++totals.shots;
        g_shot.reset();
        r_shot.reset();

        if (over) {
            platform::flush_keyboard();
            new_match();
            continue;
        }
        match.Draw(platform::millisecond_clock());

        if (frame == frames / 10) {
            heap_early = HeapInUse();
            drawables_early = platform::headless::live_drawables();
        }
        if (frame > frames / 10) {
            heap_peak = std::max(heap_peak, HeapInUse());
            drawables_peak = std::max(drawables_peak, platform::headless::live_drawables());
        }
    }
    std::printf("map %d: %ld frames, heap after the first tenth %zu bytes, highest later %zu (%+ld), "
                "textures %d then at most %d\n",
                map, frames, heap_early, heap_peak,
                static_cast<long>(heap_peak) - static_cast<long>(heap_early), drawables_early,
                drawables_peak);
    // A steady game holds at most two bullets and one arena: the heap may breathe with them,
    // but a leak of one image a shot would add hundreds of kilobytes over the hour.
    if (heap_peak > heap_early + 256 * 1024) Broken("the heap grew", map, frames);
    if (drawables_peak > drawables_early + 2) Broken("textures piled up", map, frames);
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 216000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
    const bool draw_arena = argc > 3 && std::atoi(argv[3]) != 0;
    const std::string maps = argc > 4 ? argv[4] : "123";
    platform::headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
    Totals totals;
    for (int map = 1; map <= 3; ++map) {
        if (maps.find(static_cast<char>('0' + map)) == std::string::npos) continue;
        SoakMap(map, frames, seed + static_cast<unsigned>(map), draw_arena, totals);
    }
    std::printf("all maps: %ld matches, %ld shots, %ld hits, simulated clock %d ms\n", totals.matches,
                totals.shots, totals.hits, platform::millisecond_clock());
    return 0;
}
