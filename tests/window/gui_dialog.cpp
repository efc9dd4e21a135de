// Runs the start-up dialog the way the game does and prints what happens, for the window
// tests to drive it under a virtual X server.
//
//   gui_dialog            the dialog; prints "ready", then "event KIND SOURCE" for each event
//                         and "outcome windowed|fullscreen|cancel|close", then "freed"
//   gui_dialog --other    the same with a fourth button "Other", whose presses are ignored
//   gui_dialog --linger   the same, but once freed prints "lingering" and stays until
//                         SIGUSR1, so a test can see the window gone while it still runs
//   gui_dialog --burst    "ready"; takes one event, prints "waiting" and waits for SIGUSR1
//                         without looking at the window, then counts the close requests
//                         ("closes N" every 64) and ends on a button press
//   gui_dialog --label TEXT
//                         the dialog with TEXT as its credit line
//   gui_dialog --notify TEXT SERIOUS
//                         a message box; prints "returned" once it is dismissed
//
// When the window cannot be made it shows "Unable to create window!", prints "no window"
// and exits with status 3.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui.h"

using namespace platform;

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int run_notify(const char* text, int serious) {
    notify(text, serious);
    say("returned");
    return 0;
}

struct Dialog {
    Gadget window, label, windowed, full_screen, cancel, other;
};

std::string source_name(const Dialog& d, const Gadget& source) {
    if (!source) return "none";
    if (source == d.window) return "window";
    if (source == d.windowed) return "Windowed";
    if (source == d.full_screen) return "Full Screen";
    if (source == d.cancel) return "Cancel";
    if (source == d.other) return "Other";
    return "unknown";
}

void free_dialog(Dialog& d) {
    free_gadget(d.label);
    free_gadget(d.windowed);
    free_gadget(d.full_screen);
    free_gadget(d.cancel);
    if (d.other) free_gadget(d.other);
    free_gadget(d.window);
    say("freed");
}

// Events raised while the program was not looking pile up in the X connection; the first
// wait_event takes them all in at once, so only the queue's capacity reaches the program.
int run_burst(Dialog& d) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    say("ready");
    wait_event();
    say("waiting");
    int signal_number = 0;
    sigwait(&usr1, &signal_number);
    int closes = 0;
    for (;;) {
        const int kind = wait_event();
        if (kind == kEventGadgetAction) break;
        if (kind == kEventWindowClose && ++closes % 64 == 0) {
            say("closes " + std::to_string(closes));
        }
    }
    say("closes before press " + std::to_string(closes));
    free_dialog(d);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--notify" && argc == 4) return run_notify(argv[2], std::atoi(argv[3]));

    const int width = gadget_width(desktop_area());
    const int height = gadget_height(desktop_area());
    say("desktop " + std::to_string(width) + " " + std::to_string(height));
    Dialog d;
    d.window = create_window("Brakmoor", width / 2 - 300 / 2, height / 2 - 80 / 2, 300, 80,
                             nullptr, kWindowStyleTitled);
    if (!d.window) {
        notify("Unable to create window!", 0);
        say("no window");
        return 3;
    }
    const std::string credit =
        mode == "--label" && argc > 2 ? argv[2] : "A tank duel for two at one keyboard";
    d.label = create_label(credit, 0, 5, 300, 24, d.window, kLabelStylePlain);
    d.windowed = create_button("Windowed", 10, 40, 80, 24, d.window, kButtonStylePush);
    d.full_screen = create_button("Full Screen", 105, 40, 90, 24, d.window, kButtonStylePush);
    d.cancel = create_button("Cancel", 210, 40, 70, 24, d.window, kButtonStyleCancel);
    if (mode == "--other") {
        d.other = create_button("Other", 285, 5, 14, 14, d.window, kButtonStylePush);
    }
    if (mode == "--burst") return run_burst(d);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    say("ready");

    std::string outcome;
    while (outcome.empty()) {
        const int kind = wait_event();
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04x", event_id());
        say(std::string("event ") + hex + " " + source_name(d, event_source()));
        if (kind == kEventWindowClose) {
            outcome = "close";
        } else if (kind == kEventGadgetAction) {
            const Gadget source = event_source();
            if (source == d.windowed) outcome = "windowed";
            else if (source == d.full_screen) outcome = "fullscreen";
            else if (source == d.cancel) outcome = "cancel";
            else say("ignored");
        } else {
            say("ignored");
        }
    }
    say("outcome " + outcome);
    free_dialog(d);
    if (mode == "--linger") {
        say("lingering");
        int signal_number = 0;
        sigwait(&usr1, &signal_number);
    }
    return 0;
}
