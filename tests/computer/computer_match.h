// Whole matches against the computer player on the headless backend, frame by frame as the
// match loop plays them (the arena's own drawing left out: it changes nothing in a match).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/tank.h"
#include "computer/computer.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "support/map_files.h"

namespace computertest {

namespace headless = platform::headless;

inline std::string ShippedMap(int n) {
    return mapfiles::path(BRAKMOOR_MAPS_DIR, n);
}

// One frame of both tanks, as the test reads them after the updates.
struct TankState {
    int x, y, lives, exploding;
    float angle;
    int shot_birth;  // birth_time of its bullet, -1 without one: a new value is a new shot
};
struct FrameState {
    TankState green, red;
};

// A fresh headless process with the display open and the images registered.
inline void StartPlatform() {
    headless::reset();
    register_embedded_images();
    platform::open_display(800, 600, 0, 60, 0);
}

struct MatchEnd {
    int frames = 0;  // frames played
    int green_lives = 0;
    int red_lives = 0;
    bool red_won() const { return red_lives > 0 && green_lives == 0; }
    bool green_won() const { return green_lives > 0 && red_lives == 0; }
};

// Plays one match on `map` for at most `frame_limit` frames. Before each frame `green_hands`
// presses green's keys and, when `level` is set, the computer presses red's; `watch` sees
// the state after each frame's updates.
inline MatchEnd PlayMatch(const std::string& map, std::optional<computer::Level> level,
                          const std::function<void(int frame, const TTank& green)>& green_hands,
                          int frame_limit,
                          const std::function<void(int frame, const FrameState&)>& watch = nullptr) {
    const TArenaRef arena = TArena::Create(map, "incbin::block.png");
    const TTankRef green = TTank::Create(100, 300, "incbin::green.png", "incbin::s_green.png", "incbin::g_bullet.png", 1);
    const TTankRef red = TTank::Create(700, 300, "incbin::red.png", "incbin::s_red.png", "incbin::r_bullet.png", 0);
    platform::ImageRef bang = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(bang);
    std::optional<computer::Player> player;
    if (level) player.emplace(*level, *arena, *red);
    MatchEnd end;
    for (int frame = 0; frame < frame_limit; ++frame) {
        end.frames = frame + 1;
        if (green_hands) green_hands(frame, *green);
        if (player) player->Play(*arena, *red, *green);
        if (green->exploding == 0) green->Update(*arena, *red);
        if (red->exploding == 0) red->Update(*arena, *green);
        if (watch) {
            auto state = [](const TTank& t) {
                return TankState{t.x, t.y, t.lives, t.exploding, t.angle,
                                 t.bullet ? t.bullet->birth_time : -1};
            };
            watch(frame, FrameState{state(*green), state(*red)});
        }
        if (green->lives == 0 || red->lives == 0) break;
        green->Draw(bang);
        red->Draw(bang);
        platform::present_frame(-1);
        platform::clear_frame();
    }
    platform::flush_keyboard();
    end.green_lives = green->lives;
    end.red_lives = red->lives;
    return end;
}

}  // namespace computertest
