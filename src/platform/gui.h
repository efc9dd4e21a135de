// The start-up dialog's toolkit: windows, labels, buttons and text fields, an event queue, a
// message box.
#pragma once

#include <memory>
#include <string>

namespace platform {

struct GadgetImpl;
using Gadget = std::shared_ptr<GadgetImpl>;

// Event kinds.
constexpr int kEventWindowClose = 0x4003;   // source: the window
constexpr int kEventGadgetAction = 0x2001;  // source: the button pressed

// Gadget styles the game uses.
constexpr int kWindowStyleTitled = 1;   // an ordinary top-level window, shown at once
constexpr int kLabelStylePlain = 16;    // plain text, no frame, left-aligned, wrapped
constexpr int kButtonStylePush = 1;     // a push button
constexpr int kButtonStyleCancel = 5;   // a push button the Escape key also presses
constexpr int kButtonStyleDefault = 6;  // a push button the Enter key also presses
constexpr int kTextFieldStylePlain = 0; // one line of text the player edits

// The whole screen as a gadget: its width and height are the screen's size in pixels.
Gadget desktop_area();
int gadget_width(const Gadget& gadget);
int gadget_height(const Gadget& gadget);

// A top-level window whose client area is width x height at (x, y) on the screen. Null
// when no window can be made.
Gadget create_window(const std::string& title, int x, int y, int width, int height,
                     const Gadget& parent, int style);
Gadget create_label(const std::string& text, int x, int y, int width, int height,
                    const Gadget& window, int style);
Gadget create_button(const std::string& text, int x, int y, int width, int height,
                     const Gadget& window, int style);
// A one-line text field holding `text`, at most kTextFieldLength bytes (longer text is cut
// there, and typing stops there), with the keyboard focus.
constexpr int kTextFieldLength = 255;
Gadget create_text_field(const std::string& text, int x, int y, int width, int height,
                         const Gadget& window, int style);
// What the text field `gadget` holds now; empty for any other gadget.
std::string gadget_text(const Gadget& gadget);

// Blocks, handling window-system events, until a GUI event is queued (a queue of 256;
// further events are dropped when it is full), makes the oldest current and returns its kind.
int wait_event();
int event_id();
Gadget event_source();

// Destroys a gadget; a destroyed window leaves the screen.
void free_gadget(const Gadget& gadget);

// A modal message box with `text` and one "Close" button; returns when dismissed.
// serious 0 is an information message, non-zero an alert.
void notify(const std::string& text, int serious);

}  // namespace platform
