// The join box.
#include "flow/join_box.h"

#include <vector>

#include "platform/files.h"
#include "platform/gui.h"
#include "platform/process.h"
#include "platform/storage.h"

namespace {

// The box is centred on the desktop with this size; every gadget placed below stays inside it, the
// buttons ending at 310 across and 90 down.
constexpr int kBoxWidth = 320;
constexpr int kBoxHeight = 100;

// The host kept from last time, when the file holds one --join= would take; else empty.
std::string last_host() {
    // An empty path means there is nowhere to keep a host, so the box starts with a blank field.
    const std::string path = platform::config_file_path(kLastHostFile);
    if (path.empty()) return "";
    std::string bytes, why;
    // Any result but a full read, such as a missing or failing file, also starts the field blank.
    if (platform::read_small_file(path, platform::kTextFieldLength + 1, bytes, why) != platform::SmallFile::read) {
        return "";
    }
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    // A throwaway NetOptions is used only to test the text, so reading the kept host never touches
    // the caller's options; a host that --join= would refuse is dropped rather than shown.
    NetOptions check;
    return read_join_address(bytes, check) ? bytes : "";
}

void keep_host(const std::string& host) {
    const std::string path = platform::config_file_path(kLastHostFile);
    if (path.empty()) return;
    std::string why;
    // The directory is made first so the first join can create the file; a failure in either step
    // only warns, and the join goes ahead.
    const std::string directory = path.substr(0, path.rfind('/'));
    // The host is written as bare bytes with no line end; last_host strips any that an editor
    // adds.
    const std::vector<std::uint8_t> bytes(host.begin(), host.end());
    if (!platform::make_directories(directory, &why) ||
        !platform::write_whole_file(path, bytes, platform::ExistingFile::replace, &why)) {
        platform::warn("cannot keep the host joined last in \"" + path + "\": " + why);
    }
}

// The host as the player typed it, with the blanks around it gone.
std::string trimmed(const std::string& text) {
    // Only spaces and tabs are trimmed; text that is blank throughout gives an empty string.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // The length runs from the first to the last non-blank, inclusive: in "  ab " first is 2 and
    // last is 3, giving "ab".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ask_join_address(NetOptions& options) {
    const int x = platform::gadget_width(platform::desktop_area()) / 2 - kBoxWidth / 2;
    const int y = platform::gadget_height(platform::desktop_area()) / 2 - kBoxHeight / 2;
    // `shown` carries the text from one round to the next: first the kept host, then what the
    // player typed, trimmed, so a refused entry comes back for correcting.
    std::string shown = last_host();
    for (;;) {
        // Each round builds the whole window anew and frees it before any message, so the message
        // box never shows over an open join box.
        const platform::Gadget window = platform::create_window("Brakmoor: join a network game", x, y, kBoxWidth,
                                                                kBoxHeight, nullptr, platform::kWindowStyleTitled);
        // A window that cannot be made ends the program through the fatal path with the start-up
        // dialog's status.
        if (!window) {
            platform::fail("Unable to create window!", platform::exit_status::no_dialog);
        }
        const platform::Gadget label = platform::create_label("The host's name or address:", 10, 5, 300, 24, window,
                                                              platform::kLabelStylePlain);
        const platform::Gadget field =
            platform::create_text_field(shown, 10, 30, 300, 24, window, platform::kTextFieldStylePlain);
        const platform::Gadget join_button =
            platform::create_button("Join", 150, 66, 75, 24, window, platform::kButtonStyleDefault);
        const platform::Gadget cancel_button =
            platform::create_button("Cancel", 235, 66, 75, 24, window, platform::kButtonStyleCancel);
        bool joined = false, cancelled = false;
        while (!joined && !cancelled) {
            platform::wait_event();
            const int kind = platform::event_id();
            const platform::Gadget source = platform::event_source();
            // Closing the window counts as Cancel; every other event is passed over.
            if (kind == platform::kEventWindowClose) cancelled = true;
            if (kind == platform::kEventGadgetAction && source == cancel_button) cancelled = true;
            if (kind == platform::kEventGadgetAction && source == join_button) joined = true;
        }
        // The text is read while the field still exists; it is freed just below.
        shown = trimmed(platform::gadget_text(field));
        for (const platform::Gadget& gadget : {label, field, join_button, cancel_button, window}) {
            platform::free_gadget(gadget);
        }
        // A cancel returns before anything is checked or kept, so the file keeps the host from
        // before.
        if (cancelled) return false;
        // read_join_address fills the caller's options directly, and the host is kept only when it
        // parsed.
        if (read_join_address(shown, options)) {
            keep_host(shown);
            return true;
        }
        // An empty field gets a plain request and anything else is quoted back with the accepted
        // forms; the loop then shows the box again.
        platform::notify(shown.empty() ? std::string("Type the name or address of the host to join.")
                                       : "\"" + shown + "\" is not a host name or address (HOST, HOST:PORT or "
                                         "[ADDRESS]:PORT).",
                         0);
    }
}
