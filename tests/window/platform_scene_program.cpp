// A small program on the real backend for the window and full-screen tests.
//
//   platform_scene_program scene straight|turned|layered window|fullscreen
//       draws the scene, prints "presented retrace|timer", then keeps presenting without
//       clearing (as the game-over screen does), drawing over it for the layered scene,
//       and prints "steady" once the last frame drawn over has been presented; prints
//       "hit <code> <count>" for every non-zero key_hit_count each frame; Esc ends it
//       through terminate_program, Enter by returning from main.
//   platform_scene_program keys
//       prints "hit <code> <count>" for every non-zero key_hit_count and "down <code>" /
//       "up <code>" when key_is_down changes, each frame; it ends only by a close request
//       or a signal.
//   platform_scene_program textures
//       makes, draws and drops images and prints "textures <before> <peak> <after>".
//   platform_scene_program cwd
//       prints the working directory start-up chose and ends.
//   platform_scene_program open
//       opens a window, prints "opened" and ends; for the fatal path without an X server.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/x11/x11_control.h"
#include "platform_scene.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Reads every key's hit count, printing the non-zero ones.
std::array<int, 256> report_hits() {
    std::array<int, 256> hits{};
    for (int code = 0; code < 256; ++code) {
        hits[code] = platform::key_hit_count(code);
        if (hits[code] != 0) say("hit " + std::to_string(code) + " " + std::to_string(hits[code]));
    }
    return hits;
}

int show_scene(scene::Kind kind, bool full_screen) {
    platform::open_display(800, 600, full_screen ? 16 : 0, 60, 0);
    scene::load_images();
    scene::draw(kind);
    platform::present_frame(-1);
    say(std::string("presented ") + (platform::x11::paced_by_retrace() ? "retrace" : "timer"));
    for (int frame = 1;; ++frame) {
        const std::array<int, 256> hits = report_hits();
        if (hits[platform::key::escape] != 0) platform::terminate_program();
        if (hits[13] != 0) return 0;
        if (frame <= scene::kFramesOver) scene::draw_over(kind, frame);
        platform::present_frame(-1);
        if (frame == scene::kFramesOver) say("steady");
    }
}

int echo_keys() {
    platform::open_display(800, 600, 0, 60, 0);
    platform::present_frame(-1);
    say("ready");
    std::array<bool, 256> down{};
    for (;;) {
        report_hits();
        for (int code = 0; code < 256; ++code) {
            const bool is_down = platform::key_is_down(code) != 0;
            if (is_down != down[code]) {
                say((is_down ? "down " : "up ") + std::to_string(code));
                down[code] = is_down;
            }
        }
        platform::present_frame(-1);
    }
}

int count_textures() {
    platform::open_display(800, 600, 0, 60, 0);
    scene::load_images();
    platform::draw_text("warm", 0, 0);
    platform::present_frame(-1);
    const int before = platform::x11::live_textures();
    int peak = before;
    for (int shot = 0; shot < 2000; ++shot) {
        platform::ImageRef bullet = platform::load_image("incbin::g_bullet.png", -1);
        platform::center_image_handle(bullet);
        platform::draw_image(bullet, static_cast<float>(shot % 800), 300, 0);
        if (platform::x11::live_textures() > peak) peak = platform::x11::live_textures();
        // Every few shots the frame is shown, as the game would between shots; the other
        // bullets die with quads still queued.
        if (shot % 100 == 99) platform::present_frame(-1);
    }
    platform::present_frame(-1);
    say("textures " + std::to_string(before) + " " + std::to_string(peak) + " " +
        std::to_string(platform::x11::live_textures()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::start_process();
    const std::string mode = argc > 1 ? argv[1] : "";
    scene::Kind kind{};
    if (mode == "scene" && argc == 4 && scene::parse(argv[2], &kind)) {
        return show_scene(kind, std::string(argv[3]) == "fullscreen");
    }
    if (mode == "keys") return echo_keys();
    if (mode == "textures") return count_textures();
    if (mode == "cwd") {
        char buffer[4096];
        say(getcwd(buffer, sizeof buffer) != nullptr ? buffer : "?");
        return 0;
    }
    if (mode == "open") {
        platform::open_display(800, 600, 0, 60, 0);
        say("opened");
        return 0;
    }
    std::fprintf(stderr, "usage: %s scene straight|turned|layered window|fullscreen | keys | "
                         "textures | cwd | open\n", argv[0]);
    return 64;
}
