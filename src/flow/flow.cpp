// The program flow: start-up dialog, display, arena choice, matches and the game-over screen.
#include "flow/flow.h"

#include <optional>
#include <string>

#include "arena/arena.h"
#include "assets/assets.h"
#include "combat/match.h"
#include "controls/controls.h"
#include "flow/keys_file.h"
#include "flow/match_recording.h"
#include "flow/match_sounds.h"
#include "flow/replay_flow.h"
#include "flow/match_loop.h"
#include "flow/net_game.h"
#include "flow/screen_pads.h"
#include "platform/display.h"
#include "platform/gui.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/sound.h"

namespace {

constexpr int kDialogWidth = 300;
constexpr int kDialogHeight = 80;
// Short enough to stay on the label's one line in the toolkit's default font.
constexpr const char* kCredit = "A tank duel by the Brakmoor team";

constexpr int kDisplayHz = 60;
constexpr int kFullScreenDepth = 16;

constexpr const char* kExplosionPath = "incbin::bang.png";

// What the player chose in the start-up dialog.
struct DialogChoice {
    int windowed = 0;
    int quit = 0;
};

// A load that gives no image would leave the match drawing nothing and colliding with
// nothing; the player is better served by a clear end that names the image.
void require_image(const platform::ImageRef& image, const std::string& path) {
    if (!image) {
        platform::fail("Cannot load the image \"" + path + "\"",
                       platform::exit_status::image_unloadable);
    }
}


// Every image a tank of a new match uses, checked. Its bullet loads the bullet image anew
// with each shot, so that image is loaded once here to be checked: one that does not load
// would give invisible, harmless shots.
void require_tank_images(const TTank& tank, const TankImages& images) {
    require_image(tank.image, images.image);
    require_image(tank.icon, images.icon);
    require_image(platform::load_image(images.bullet, -1), images.bullet);
}

// The players at this machine: their keys and pads, and the computer in red's place when it
// plays. One frame a display frame, at the millisecond clock.
class LocalPlayers : public FrameSource {
public:
    LocalPlayers(TMatch& match, const KeySet& keys, computer::Player* computer)
        : match_(match), keys_(keys), computer_(computer) {}

    TMatch& Match() override { return match_; }
    int FramesNow(MatchHearing& /*hearing*/) override { return 1; }
    bool PlayNext(FrameInput& input) override {
        input = ReadLocalFrame(keys_, match_, platform::millisecond_clock());
        // With the computer playing, red's keys for this frame are its.
        if (computer_ != nullptr) input.red = computer_->Play(match_);
        shown_clock_ = input.clock;
        return match_.Update(input);
    }
    int ShownClock() const override { return shown_clock_; }

private:
    TMatch& match_;
    const KeySet& keys_;
    computer::Player* computer_;
    int shown_clock_ = 0;
};

DialogChoice run_start_dialog() {
    // The client area is centred on the whole screen, to within a pixel.
    const int x = platform::gadget_width(platform::desktop_area()) / 2 - kDialogWidth / 2;
    const int y = platform::gadget_height(platform::desktop_area()) / 2 - kDialogHeight / 2;
    const platform::Gadget window = platform::create_window(
        "Brakmoor", x, y, kDialogWidth, kDialogHeight, nullptr, platform::kWindowStyleTitled);
    if (!window) {
        // Without the dialog there is nothing the player can do. The fatal path shows the
        // message in its box (once) and on stderr, and the status tells a script that
        // started us that the game never ran.
        platform::fail("Unable to create window!", platform::exit_status::no_dialog);
    }

    const platform::Gadget label =
        platform::create_label(kCredit, 0, 5, 300, 24, window, platform::kLabelStylePlain);
    const platform::Gadget windowed_button = platform::create_button(
        "Windowed", 10, 40, 80, 24, window, platform::kButtonStylePush);
    const platform::Gadget full_screen_button = platform::create_button(
        "Full Screen", 105, 40, 90, 24, window, platform::kButtonStylePush);
    const platform::Gadget cancel_button = platform::create_button(
        "Cancel", 210, 40, 70, 24, window, platform::kButtonStyleCancel);

    DialogChoice choice;
    for (bool done = false; !done;) {
        platform::wait_event();
        const int kind = platform::event_id();
        if (kind == platform::kEventWindowClose) {
            // Any close request ends the game: the dialog is its only window.
            choice.quit = 1;
            done = true;
        } else if (kind == platform::kEventGadgetAction) {
            const platform::Gadget source = platform::event_source();
            if (source == windowed_button) {
                choice.windowed = 1;
                done = true;
            } else if (source == full_screen_button) {
                choice.windowed = 0;
                done = true;
            } else if (source == cancel_button) {
                choice.quit = 1;
                done = true;
            }
        }
    }

    platform::free_gadget(label);
    platform::free_gadget(windowed_button);
    platform::free_gadget(full_screen_button);
    platform::free_gadget(cancel_button);
    platform::free_gadget(window);
    return choice;
}

// Shows "Choose map (1-3)" until a digit of the main row picks an arena. Every key is
// queried in every frame, so the last digit read in a frame wins and a press made in the
// same frame as Esc is used up with it.
int choose_arena() {
    int arena_number = 0;
    while (arena_number == 0) {
        platform::draw_text("Choose map (1-3)", 0.0f, 0.0f);
        draw_pad_arena_hint();
        arena_number = arena_pressed();
        if (screen_pressed(platform::key::escape, platform::PadButton::back)) platform::terminate_program();
        mute_on_m();
        platform::present_frame(platform::kPresentSync);
        platform::clear_frame();
    }
    return arena_number;
}

}  // namespace

int main_program() { return main_program(GameOptions{}); }

int main_program(const GameOptions& options) {
    register_embedded_images();
    register_embedded_sounds();
    // A replay that cannot be watched is refused before the dialog asks how to show it.
    std::optional<WatchedReplay> replay;
    if (options.replay_file) replay = open_replay_or_fail(*options.replay_file);
    const KeysInForce keys = load_keys();
    if (!keys.error.empty()) report_keys_error(keys.error);

    const DialogChoice choice = run_start_dialog();
    if (choice.quit == 1) platform::terminate_program();
    // The quit flag lives on past the dialog: Esc in a match sets it and nothing clears it.
    bool quit = false;

    platform::open_display(platform::kDisplayWidth, platform::kDisplayHeight,
                           choice.windowed == 1 ? 0 : kFullScreenDepth, kDisplayHz, 0);
    // Task bars and window switchers show the green tank, as the menu entry does.
    platform::set_display_icon(platform::load_image(kGreenTankImages.image, -1));

    // One explosion image serves every tank of every match.
    const platform::ImageRef explosion = platform::load_image(kExplosionPath, -1);
    require_image(explosion, kExplosionPath);
    platform::center_image_handle(explosion);
    const GameSounds sounds = GameSounds::Load();
    if (replay) return watch_replay(*replay, explosion, sounds);
    if (options.net) return play_net_game(*options.net, keys.keys, explosion, sounds);

    for (;;) {
        const int arena_number = choose_arena();

        // Match start. The map name is relative: start-up made the executable's directory
        // the working directory, and the maps lie beside it.
        const std::string map_file_name = "map" + std::to_string(arena_number) + ".txt";
        std::string map_error;
        const TArenaRef arena = TArena::Create(map_file_name, TArena::kBlockImagePath, &map_error);
        if (!map_error.empty()) {
            // A match on an empty field is no game at all; say which file is wrong instead.
            platform::fail(map_error, platform::exit_status::map_unreadable);
        }
        require_image(arena->block_image, TArena::kBlockImagePath);
        TMatch match = TMatch::Create(arena, explosion);
        require_tank_images(*match.green, kGreenTankImages);
        require_tank_images(*match.red, kRedTankImages);
        // A map whose solid blocks cover a tank's start cannot be played: it ends the program
        // naming the file, the tank and the cell, as for a map that cannot be opened.
        if (const std::string covered = match.CoveredStart(); !covered.empty()) {
            platform::fail("Cannot play the map \"" + TArena::ShownPath(map_file_name) + "\": " + covered,
                           platform::exit_status::map_unreadable);
        }
        // Presses made on the screens before stay counted: the keyboard is not flushed here.
        // The computer's random choices are seeded afresh for every match.
        std::optional<computer::Player> computer_player;
        const std::uint64_t seed = options.computer ? computer::NewSeed() : 0;
        if (options.computer) computer_player.emplace(*options.computer, match, seed);
        MatchRecording recording(options, map_file_name, *arena, seed);
        LocalPlayers players(match, keys.keys, computer_player ? &*computer_player : nullptr);
        const LoopEnd end = play_match(players, sounds, &recording, quit);

        recording.Keep(end == LoopEnd::over);
        platform::flush_keyboard();
        // Only the match's end decides: Esc seen in the frame of the last life still shows
        // who won, and the quit flag then ends the next match before its first frame.
        if (end != LoopEnd::over) return platform::exit_status::ok;
        if (!game_over_screen(*match.green, *match.red, sounds, AfterGameOver::play_again)) {
            return platform::exit_status::ok;
        }
    }
}
