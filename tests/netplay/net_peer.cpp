// One side of a network match for the two-process tests: the real network game on the
// headless backend, its player's hands pressing keys, every confirmed frame's state hash
// and every message written to stdout.
//   net_peer --host=PORT | --join=HOST:PORT  [--seed=N] [--matches=N] [--esc-at=FRAME]
//            [--record=FILE] [--input-delay=N] [--drift-at=FRAME] [--real-time] [--show-tanks]
//            [--calm]
// Lines: "confirmed MATCH FRAME HASH", "message TEXT", "notice TEXT" (what a message box
// showed, the fatal path's), "sound NAME" for each sound heard, "engine frames GREEN RED"
// (frames each tank's engine ran), "exit STATUS". The host presses P
// half a second into each game-over screen, and Esc into the one after its Nth match (the
// first without --matches); the other side then hears that it left. With --drift-at, once
// this side has confirmed that frame of its first match, its match drifts from the other's
// (green's hit time, which nothing shows while green is whole, creeps on a millisecond a
// display frame): a game that computes differently, for the desync test. The first frame
// whose hashes can differ is then that frame or a later one, however the frames were played.
// --real-time paces the display frames at 60 a second by the real clock, as a player's
// screen is paced (otherwise they run about four times as fast), for measurements.
// --show-tanks adds, for each display frame of a match, the match as shown:
//   "shown DISPLAY_FRAME MICROSECONDS CONFIRMED LOCAL GX GY GANGLE GLIVES RX RY RANGLE RLIVES"
// (the steady clock's microseconds, the same clock as every process on this machine; the
// frames of the current match confirmed so far; LOCAL g or r, the tank this side drives), and
// "press DISPLAY_FRAME MICROSECONDS" for each display frame in which the player taps a turn key.
// With --calm the player turns at most once a second (else up to every frame while it is
// not facing the other tank) and taps no stray keys: a quieter hand, whose every turn can be
// told apart on the other screen.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "assets/assets.h"
#include "flow/net_game.h"
#include "platform/display.h"
#include "platform/headless_control.h"
#include "platform/image.h"
#include "platform/keyboard.h"

namespace {

namespace hl = platform::headless;

std::optional<NetOptions> g_options;
unsigned g_seed = 1;
int g_matches = 1;
int g_esc_at = -1;  // the display frame at which the player presses Esc, wherever it is
int g_drift_at = -1;  // the confirmed frame of the first match from which this side's match drifts
bool g_drifting = false;
bool g_real_time = false;
bool g_show_tanks = false;
bool g_calm = false;  // the player turns at most once a second and taps no stray keys
int g_frame = 0;  // display frames presented so far
std::uint32_t g_confirmed = 0;  // frames of the current match confirmed so far

long long MicrosecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps to the next display frame of the 16, 17, 17 ms schedule; a frame already late
// starts the schedule afresh from now, as a display's vertical blank would.
void WaitForNextFrame() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point start = Clock::now();
    static long frames = 0;
    ++frames;
    const Clock::time_point due = start + std::chrono::milliseconds(frames * 1000 / 60);
    std::this_thread::sleep_until(due);
    if (Clock::now() - due > std::chrono::milliseconds(4)) {
        start = Clock::now();
        frames = 0;
    }
}

void TapTurn(int key) {
    hl::tap_key(key);
    if (g_show_tanks) std::printf("press %d %lld\n", g_frame, MicrosecondsNow());
}

// The player: faces the other tank, drives at it in long stretches, fires often, and
// presses stray keys now and then. Outside a match: the host picks arena 1 and, once a
// match is over, leaves.
struct Hands {
    std::mt19937 rng{1};
    bool matched = false;   // a match frame was seen since the last display frame
    bool played = false;    // a match has been played since the arena was chosen
    int frames_after = 0;   // display frames since the match ended
    int matches = 0;        // matches played to their end
    bool forward = true;
    int stretch = 0;
    int since_message = -1;  // display frames since a screen said something
    int since_turn = 0;      // display frames of the match since the last turn press

    int Roll() { return std::uniform_int_distribution<int>(0, 99)(rng); }

    void InMatch(const TMatch& match, bool local_is_green) {
        matched = true;
        played = true;
        const TTank& me = local_is_green ? *match.green : *match.red;
        const TTank& enemy = local_is_green ? *match.red : *match.green;
        const int keys[2][4] = {{platform::key::letter('Z'), platform::key::letter('X'), platform::key::letter('Q'),
                                 platform::key::letter('A')},
                                {platform::key::period, platform::key::slash, platform::key::right_bracket,
                                 platform::key::apostrophe}};
        // Either key set drives the local tank: pick one at random each time.
        const int* k = keys[Roll() % 2];
        const double towards = std::atan2(enemy.x - me.x, -(enemy.y - me.y)) * 180.0 / M_PI;
        const int wanted = (static_cast<int>(std::lround(towards / 45.0)) % 8 + 8) % 8 * 45;
        const int turn = (wanted - static_cast<int>(me.angle) + 360) % 360;
        ++since_turn;
        if (turn != 0 && (!g_calm || since_turn >= 60) && Roll() < 40) {
            TapTurn(turn <= 180 ? k[1] : k[0]);
            since_turn = 0;
        }
        if (!g_calm && Roll() < 3) TapTurn(k[Roll() % 2]);
        if (stretch-- <= 0) {
            forward = Roll() < 85;
            stretch = Roll();
        }
        if (forward) hl::press_key(k[2]);
        if (!forward) {
            hl::release_key(keys[0][2]);
            hl::release_key(keys[1][2]);
        }
        if (Roll() < 15) hl::tap_key(k[3]);
    }

    void EachFrame() {
        if (!matched) {
            hl::release_key(platform::key::letter('Q'));
            hl::release_key(platform::key::right_bracket);
            if (g_options->host && !played && Roll() < 10) hl::tap_key(platform::key::digit(1));
            if (played && ++frames_after == 1) ++matches;
            if (played && frames_after == 30 && g_options->host) {
                if (matches < g_matches) {
                    hl::tap_key(platform::key::letter('P'));
                    played = false;
                    frames_after = 0;
                } else {
                    hl::tap_key(platform::key::escape);
                }
            }
        }
        // A screen that ends the game waits for Esc: a player reads it, then leaves.
        if (since_message >= 0 && ++since_message == 30) hl::tap_key(platform::key::escape);
        matched = false;
        if (g_real_time) {
            WaitForNextFrame();
        } else {
            // Roughly four times the real pace: fast, without spinning the core.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
};

Hands g_hands;

int RunPeer() {
    register_embedded_images();
    register_embedded_sounds();
    platform::open_display(platform::kDisplayWidth, platform::kDisplayHeight, 0, 60, 0);
    const platform::ImageRef explosion = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(explosion);
    const GameSounds sounds = GameSounds::Load();
    NetWatch watch;
    watch.on_match_frame = [](const TMatch& match, bool local_is_green) {
        // The match is the session's own, handed over as const for watching: the drift
        // writes through it on purpose.
        if (g_drifting) ++const_cast<TTank&>(*match.green).hit_time;
        if (g_show_tanks) {
            const TTank& g = *match.green;
            const TTank& r = *match.red;
            std::printf("shown %d %lld %u %c %d %d %d %d %d %d %d %d\n", g_frame, MicrosecondsNow(), g_confirmed,
                        local_is_green ? 'g' : 'r', g.x, g.y, static_cast<int>(g.angle), g.lives, r.x, r.y,
                        static_cast<int>(r.angle), r.lives);
        }
        g_hands.InMatch(match, local_is_green);
    };
    watch.on_confirmed = [](int match, std::uint32_t frame, std::uint64_t hash) {
        g_confirmed = frame + 1;
        if (match == 0 && g_drift_at >= 0 && frame >= static_cast<std::uint32_t>(g_drift_at)) g_drifting = true;
        std::printf("confirmed %d %u %016llx\n", match, frame, static_cast<unsigned long long>(hash));
        std::fflush(stdout);
    };
    watch.on_message = [](const std::string& text) {
        g_hands.since_message = 0;
        std::printf("message %s\n", text.c_str());
        std::fflush(stdout);
    };
    return play_net_game(*g_options, KeySet::Defaults(), explosion, sounds, &watch);
}

}  // namespace

int main(int argc, char** argv) {
    std::string record;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--seed=")) {
            g_seed = static_cast<unsigned>(std::stoul(a.substr(7)));
        } else if (a.starts_with("--record=")) {
            record = a.substr(9);
        } else if (a.starts_with("--esc-at=")) {
            g_esc_at = std::stoi(a.substr(9));
        } else if (a.starts_with("--drift-at=")) {
            g_drift_at = std::stoi(a.substr(11));
        } else if (a == "--real-time") {
            g_real_time = true;
        } else if (a == "--show-tanks") {
            g_show_tanks = true;
        } else if (a == "--calm") {
            g_calm = true;
        } else if (a.starts_with("--matches=")) {
            g_matches = std::stoi(a.substr(10));
        } else if (!read_net_argument(a, g_options)) {
            std::fprintf(stderr, "net_peer: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (!g_options) return 2;
    g_options->record_file = record;
    g_hands.rng.seed(g_seed);
    hl::reset();
    // Replays are kept where the test says, as the real game keeps them under the data home.
    if (const char* data = std::getenv("XDG_DATA_HOME")) hl::set_data_home(data);
    hl::set_frame_hook([](int) {
        if (++g_frame == g_esc_at) hl::tap_key(platform::key::escape);
        g_hands.EachFrame();
    });
    const int status = hl::run_program(RunPeer);
    for (const std::string& w : hl::warnings()) std::fprintf(stderr, "net_peer: %s\n", w.c_str());
    for (const std::string& n : hl::notices()) std::printf("notice %s\n", n.c_str());
    // What the player heard: each sound, and how many frames each tank's engine ran.
    for (const hl::SoundPlayed& p : hl::sounds_played()) std::printf("sound %s\n", p.name.c_str());
    int engine_frames[2] = {0, 0};
    for (const hl::EngineRun& e : hl::engines_run()) ++engine_frames[e.engine == 0 ? 0 : 1];
    std::printf("engine frames %d %d\n", engine_frames[0], engine_frames[1]);
    std::printf("exit %d\n", status);
    return status;
}
