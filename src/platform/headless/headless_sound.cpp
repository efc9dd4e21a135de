// Headless sound: nothing is heard; each sound the program asks for is written down with
// where and in which frame, so tests can check what a player would hear and when.
#include "platform/common/backend.h"
#include "platform/headless/headless_internal.h"
#include "platform/headless_control.h"
#include "platform/sound.h"

namespace platform {
namespace {

struct Sounds {
    bool muted = false;
    std::vector<headless::SoundPlayed> played;
    std::vector<headless::EngineRun> engines;
};

Sounds& sounds() {
    static Sounds s;
    return s;
}

}  // namespace

namespace backend {
void open_sound_device() {}
void make_ready(SoundClip&) {}
}  // namespace backend

void play_sound(const SoundRef& sound, int x) {
    if (!sound || sounds().muted) return;
    sounds().played.push_back({sound->name, x, headless::frames_presented()});
}

void run_engine(int engine, const SoundRef& sound, int x) {
    if (!sound || sounds().muted || engine < 0 || engine >= kEngines) return;
    sounds().engines.push_back({engine, sound->name, x, headless::frames_presented()});
}

void set_sound_muted(bool muted) { sounds().muted = muted; }
bool sound_muted() { return sounds().muted; }

namespace headless {
namespace detail {
void reset_sound() { sounds() = Sounds{}; }
}  // namespace detail

std::vector<SoundPlayed> sounds_played() { return sounds().played; }
std::vector<EngineRun> engines_run() { return sounds().engines; }

}  // namespace headless
}  // namespace platform
