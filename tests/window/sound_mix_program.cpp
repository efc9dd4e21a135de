// Plays a timetable of the game's sounds through the real backend and ends once they have
// died away, so that OpenAL Soft's wave driver (named by ALSOFT_CONF) records the mix:
//   sound_mix_program MS:NAME@X...
// Each event plays NAME at display x X, MS milliseconds after the start. NAME is one of the
// game's sounds (shot, bounce, explosion, game_over), loaded as the game loads them, or a
// steady test tone of a second, whose smooth wave shows any step in the mix: tone_minor at
// 440 Hz with the least importance, tone_normal at 550 Hz with a shot's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "flow/match_sounds.h"
#include "platform/sound.h"

namespace {

// One second of `hz` at half of full scale, faded in and out over 5 ms.
platform::SoundRef tone(double hz, platform::SoundImportance importance) {
    constexpr int kRate = 48000;
    auto clip = std::make_shared<platform::SoundClip>();
    clip->name = "tone";
    clip->rate = kRate;
    clip->importance = importance;
    const int n = kRate, fade = kRate / 200;
    for (int i = 0; i < n; ++i) {
        double gain = 0.5;
        const int edge = std::min(i, n - 1 - i);
        if (edge < fade) gain *= 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade);
        clip->samples.push_back(static_cast<std::int16_t>(
            std::lround(32767.0 * gain * std::sin(2.0 * std::numbers::pi * hz * i / kRate))));
    }
    return clip;
}

}  // namespace

int main(int argc, char** argv) {
    register_embedded_sounds();
    const GameSounds game = GameSounds::Load();
    const std::map<std::string, platform::SoundRef> sounds = {
        {"shot", game.shot},
        {"bounce", game.bounce},
        {"explosion", game.explosion},
        {"game_over", game.game_over},
        {"tone_minor", tone(440.0, platform::SoundImportance::minor)},
        {"tone_normal", tone(550.0, platform::SoundImportance::normal)},
    };
    struct Event {
        int ms, x;
        platform::SoundRef sound;
    };
    std::vector<Event> events;
    double last_end_ms = 0.0;
    for (int i = 1; i < argc; ++i) {
        int ms = 0, x = 0;
        char name[32] = {};
        if (std::sscanf(argv[i], "%d:%31[a-z_]@%d", &ms, name, &x) != 3 || !sounds.count(name) ||
            !sounds.at(name)) {
            std::fprintf(stderr, "sound_mix_program: bad event or sound: %s\n", argv[i]);
            return 2;
        }
        const platform::SoundRef& s = sounds.at(name);
        events.push_back({ms, x, s});
        last_end_ms = std::max(last_end_ms, ms + 1000.0 * static_cast<double>(s->samples.size()) / s->rate);
    }
    const auto start = std::chrono::steady_clock::now();
    for (const Event& e : events) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(e.ms));
        platform::play_sound(e.sound, e.x);
    }
    // Everything dies away, and a little silence follows; the exit closes the device, which
    // completes the file.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(last_end_ms) + 300));
    return 0;
}
