// One side of a network match for the two-process tests: the real network game on the
// headless backend, its player's hands pressing keys, every confirmed frame's state hash
// and every message written to stdout.
//   net_peer --host=PORT | --join=HOST:PORT  [--seed=N] [--matches=N] [--esc-at=FRAME]
//            [--record=FILE] [--input-delay=N] [--drift-at=FRAME]
// Lines: "confirmed MATCH FRAME HASH", "message TEXT", "notice TEXT" (what a message box
// showed, the fatal path's), "sound NAME" for each sound heard, "engine frames GREEN RED"
// (frames each tank's engine ran), "exit STATUS". The host presses P
// half a second into each game-over screen, and Esc into the one after its Nth match (the
// first without --matches); the other side then hears that it left. With --drift-at, this
// side's match drifts from the other's from that match frame on (green's hit time, which
// nothing shows while green is whole, creeps on a millisecond a frame): a game that computes
// differently, for the desync test.
#include <unistd.h>

#include <chrono>
#include <cmath>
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
int g_drift_at = -1;  // the match frame from which this side's match drifts
int g_match_frames = 0;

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
        if (turn != 0 && Roll() < 40) hl::tap_key(turn <= 180 ? k[1] : k[0]);
        if (Roll() < 3) hl::tap_key(k[Roll() % 2]);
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
        // Roughly four times the real pace: fast, without spinning the core.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
};

Hands g_hands;
int g_frame = 0;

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
        if (g_drift_at >= 0 && ++g_match_frames >= g_drift_at) ++const_cast<TTank&>(*match.green).hit_time;
        g_hands.InMatch(match, local_is_green);
    };
    watch.on_confirmed = [](int match, std::uint32_t frame, std::uint64_t hash) {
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
