// The one match loop, and the game-over screen every mode ends on.
#include "flow/match_loop.h"

#include "controls/controls.h"
#include "flow/match_recording.h"
#include "flow/screen_pads.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace {

// The game-over screen's picture for one frame: who won, and what the player may do.
// Drawn over what is already there, in whatever colour is in force, white again after.
void draw_game_over(const TTank& green, const TTank& red, AfterGameOver after) {
    platform::draw_text("Game Over", 0.0f, 0.0f);
    if (green.lives > red.lives) {
        platform::set_draw_color(0, 255, 0);
        platform::draw_text("Green Wins!", 0.0f, 10.0f);
    }
    if (red.lives > green.lives) {
        platform::set_draw_color(255, 0, 0);
        platform::draw_text("Red Wins!", 0.0f, 10.0f);
    }
    platform::set_draw_color(255, 255, 255);
    const char* offer = after == AfterGameOver::play_again    ? "Press 'P' to play again"
                        : after == AfterGameOver::watch_again ? "Press 'P' to watch it again"
                                                              : "Waiting for the host to play again";
    platform::draw_text(offer, 0.0f, 30.0f);
    platform::draw_text("Press 'Esc' to quit", 0.0f, 60.0f);
}

}  // namespace

LoopEnd play_match(FrameSource& source, const GameSounds& sounds, MatchRecording* recording, bool& quit) {
    TMatch& match = source.Match();
    MatchHearing hearing(sounds);
    while (!quit && !source.Finished()) {
        if (source.Over()) return LoopEnd::over;
        bool over = false;
        {
            // The devices are looked at once for everything this frame reads.
            const DeviceFrame devices;
            if (screen_pressed(platform::key::escape, platform::PadButton::back)) {
                if (!source.EscFinishesFrame()) return LoopEnd::left;
                quit = true;
            }
            mute_on_m();
            const int frames = source.FramesNow(hearing);
            for (int played = 0; played < frames && !over && !source.Finished(); ++played) {
                const MatchSoundView before = look_before_updates(*match.green, *match.red);
                const std::optional<std::uint32_t> number = source.NextFrame();
                FrameInput input;
                over = source.PlayNext(input);
                if (recording != nullptr && source.FinalWhenPlayed()) recording->Add(input, match);
                // The last hit of a match is heard, though never drawn.
                hearing.Hear(number, before, *match.green, *match.red);
            }
            source.AfterFrames(recording);
        }
        // The last life ends the match before anything of its frame is drawn, so the final
        // hit never shows its explosion.
        if (over) return LoopEnd::over;
        // A frame that played nothing (a paused replay) is drawn again as it was: drawing
        // changes nothing at the same clock reading.
        source.DrawMatch();
        source.DrawOver();
        platform::present_frame(platform::kPresentSync);
        platform::clear_frame();
    }
    return quit ? LoopEnd::left : LoopEnd::ran_out;
}

// Read once a frame, like the other keys, so several presses between two frames count as one.
void mute_on_m() {
    if (platform::key_hit_count(platform::key::letter('M')) != 0) {
        platform::set_sound_muted(!platform::sound_muted());
    }
}

// The screen is never cleared: each frame writes the same texts over what is already there.
bool game_over_screen(const TTank& green, const TTank& red, const GameSounds& sounds, AfterGameOver after,
                      const GameOverTurn& each_frame) {
    bool more_asked = false;
    for (bool first_frame = true;; first_frame = false) {
        if (screen_pressed(platform::key::escape, platform::PadButton::back)) return false;
        mute_on_m();
        if (first_frame) platform::play_sound(sounds.game_over, platform::kDisplayWidth / 2);
        if (each_frame) {
            if (const std::optional<bool> decided = each_frame(more_asked)) return *decided;
        }
        draw_game_over(green, red, after);
        platform::present_frame(platform::kPresentSync);
        // The host decides: P is not this side's to read.
        if (after != AfterGameOver::host_decides &&
            screen_pressed(platform::key::letter('P'), platform::PadButton::start)) {
            if (!each_frame) return true;
            more_asked = true;
        }
    }
}
