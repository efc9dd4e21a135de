// Plays a timetable of the game's sounds through the real backend and ends once they have
// died away, so that OpenAL Soft's wave driver (named by ALSOFT_CONF) records the mix:
//   sound_mix_program MS:NAME@X[*TIMES]... MS:engineN@X/LASTING...
// Each event plays NAME at display x X, MS milliseconds after the start (TIMES times over
// at once, if given), or runs engine N
// at X once a frame from MS on for LASTING ms; MS:mute and MS:unmute are M pressed. NAME is
// one of the game's sounds (shot1 to
// shot3, bounce1 to 3, explosion1 to 3, game_over), loaded as the game loads them, or a
// steady test tone of a second, whose smooth wave shows any step in the mix: tone_minor at
// 440 Hz with the least importance, tone_normal at 550 Hz and tone_high at 3520 Hz with a
// shot's.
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

// One second of `hz` at a tenth of full scale, faded in and out over 5 ms: eight of them
// fit the mix together.
platform::SoundRef tone(double hz, platform::SoundImportance importance) {
    constexpr int kRate = 48000;
    auto clip = std::make_shared<platform::SoundClip>();
    clip->name = "tone";
    clip->rate = kRate;
    clip->importance = importance;
    const int n = kRate, fade = kRate / 200;
    for (int i = 0; i < n; ++i) {
        double gain = 0.1;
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
    std::map<std::string, platform::SoundRef> sounds = {
        {"game_over", game.game_over},
        {"tone_minor", tone(440.0, platform::SoundImportance::minor)},
        {"tone_normal", tone(550.0, platform::SoundImportance::normal)},
        {"tone_high", tone(3520.0, platform::SoundImportance::normal)},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string take = std::to_string(k + 1);
        sounds["shot" + take] = game.shot.takes[k];
        sounds["bounce" + take] = game.bounce.takes[k];
        sounds["explosion" + take] = game.explosion.takes[k];
    }
    struct Event {
        int ms, x;
        platform::SoundRef sound;
        int engine = -1;  // an engine run once a frame instead, for `lasting` ms
        int lasting = 0;
        int mute = -1;  // 1 mutes, 0 unmutes instead
    };
    std::vector<Event> events;
    double last_end_ms = 0.0;
    for (int i = 1; i < argc; ++i) {
        int ms = 0, x = 0, engine = 0, lasting = 0;
        char name[32] = {};
        if (std::sscanf(argv[i], "%d:%31[a-z]", &ms, name) == 2 && (name == std::string("mute") || name == std::string("unmute"))) {
            events.push_back({ms, 0, nullptr, -1, 0, name == std::string("mute") ? 1 : 0});
            last_end_ms = std::max(last_end_ms, ms + 100.0);
            continue;
        }
        if (std::sscanf(argv[i], "%d:engine%d@%d/%d", &ms, &engine, &x, &lasting) == 4 && engine >= 0 &&
            engine < platform::kEngines && lasting > 0) {
            events.push_back({ms, x, game.engine, engine, lasting});
            last_end_ms = std::max(last_end_ms, ms + lasting + 500.0);
            continue;
        }
        int times = 1;
        const int fields = std::sscanf(argv[i], "%d:%31[a-z_0-9]@%d*%d", &ms, name, &x, &times);
        if (fields < 3 || times < 1 || times > 100000 || !sounds.count(name) || !sounds.at(name)) {
            std::fprintf(stderr, "sound_mix_program: bad event or sound: %s\n", argv[i]);
            return 2;
        }
        const platform::SoundRef& s = sounds.at(name);
        for (int k = 0; k < times; ++k) events.push_back({ms, x, s});
        last_end_ms = std::max(last_end_ms, ms + 1000.0 * static_cast<double>(s->samples.size()) / s->rate);
    }
    // Engine runs become one event a frame.
    std::vector<Event> timeline;
    for (const Event& e : events) {
        if (e.engine < 0) {
            timeline.push_back(e);
            continue;
        }
        for (int at = e.ms; at < e.ms + e.lasting; at += 16) timeline.push_back({at, e.x, e.sound, e.engine, 0});
    }
    std::stable_sort(timeline.begin(), timeline.end(), [](const Event& a, const Event& b) { return a.ms < b.ms; });
    const auto start = std::chrono::steady_clock::now();
    for (const Event& e : timeline) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(e.ms));
        if (e.mute >= 0) {
            platform::set_sound_muted(e.mute == 1);
        } else if (e.engine >= 0) {
            platform::run_engine(e.engine, e.sound, e.x);
        } else {
            platform::play_sound(e.sound, e.x);
        }
    }
    // Everything dies away, and a little silence follows; the exit closes the device, which
    // completes the file.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(last_end_ms) + 300));
    return 0;
}
