// Plays the sounds of a recorded match through the real backend in real time, as the game
// plays them while the replay is watched: 60 frames a second, each frame's sounds from the
// match before and after its update, then the game-over sting when the match ended by
// lives, then a little silence. OpenAL Soft's wave driver (named by ALSOFT_CONF) records it.
//   sound_match_program REPLAY_FILE
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "assets/assets.h"
#include "flow/match_sounds.h"
#include "platform/display.h"
#include "platform/image.h"
#include "platform/sound.h"
#include "replay/replay.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_match_program REPLAY_FILE\n");
        return 2;
    }
    register_embedded_images();
    register_embedded_sounds();
    std::string why;
    const std::optional<replay::Replay> replay = replay::Load(argv[1], &why);
    if (!replay) {
        std::fprintf(stderr, "sound_match_program: %s\n", why.c_str());
        return 2;
    }
    const platform::ImageRef explosion = platform::load_image("incbin::bang.png", -1);
    platform::center_image_handle(explosion);
    const GameSounds sounds = GameSounds::Load();
    MatchHearing hearing(sounds);
    replay::Playback playback(*replay, explosion);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    long frame = 0;
    bool over = false;
    while (!playback.finished() && !over) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(frame * 1000000 / 60));
        const MatchSoundView before = look_before_updates(*playback.match().green, *playback.match().red);
        playback.Step(over);
        hearing.Hear(std::nullopt, before, *playback.match().green, *playback.match().red);
        ++frame;
    }
    if (over) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(frame * 1000000 / 60));
        platform::play_sound(sounds.game_over, platform::kDisplayWidth / 2);
    }
    // The last explosion and the sting die away; the exit closes the device, which completes
    // the file.
    std::this_thread::sleep_until(start + std::chrono::microseconds(frame * 1000000 / 60) +
                                  std::chrono::milliseconds(2500));
    return 0;
}
