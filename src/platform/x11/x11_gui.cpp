// The start-up dialog's toolkit over FLTK: gadgets wrap FLTK widgets, their callbacks feed
// one event queue, and wait_event runs FLTK until that queue has something in it.
//
// The dialog runs and is destroyed before GLFW opens the display. FLTK keeps its own X
// connection; the two never share one.
#include "platform/gui.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/fl_ask.H>
#include <FL/x.H>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/x11/x11_internal.h"

namespace platform {

// A gadget: the desktop (a size and nothing on screen), a top-level window, or a label or
// button inside one. A window's FLTK group owns the widgets of its children, so freeing the
// window leaves its children's gadgets without a widget.
struct GadgetImpl : std::enable_shared_from_this<GadgetImpl> {
    Fl_Widget* widget = nullptr;
    GadgetImpl* window = nullptr;        // for a label or button: the window holding it
    std::vector<GadgetImpl*> children;   // for a window: its labels and buttons still alive
    bool escape_presses = false;         // a button that Escape presses
    bool text_field = false;             // an Fl_Input
    int desktop_width = 0, desktop_height = 0;

    ~GadgetImpl() { release(); }
    void release();
};

namespace {

struct QueuedEvent {
    int kind = 0;
    std::weak_ptr<GadgetImpl> source;  // a queued event keeps no freed gadget alive
};

constexpr std::size_t kQueueCapacity = 256;
std::deque<QueuedEvent> g_queue;
QueuedEvent g_current;
bool g_connection_lost = false;

void post_event(int kind, GadgetImpl* source) {
    if (g_queue.size() >= kQueueCapacity) return;  // a full queue drops new events
    g_queue.push_back({kind, source ? source->weak_from_this() : std::weak_ptr<GadgetImpl>()});
}

// A lost X connection, or anything else FLTK cannot go on after, leaves through the one
// fatal path with the game's own status; Xlib's default and FLTK's both exit(1). Neither
// handler may return.
[[noreturn]] void connection_lost() {
    g_connection_lost = true;  // the box fail() may ask for must not touch the dead link
    fail("The connection to the X server was lost while the start-up dialog was open",
         exit_status::display_lost);
}

int on_io_error(Display*) { connection_lost(); }

void on_fltk_fatal(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    g_connection_lost = true;
    fail(std::string("The start-up dialog's toolkit failed: ") + message,
         exit_status::display_lost);
}

// A signal that asks the program to end (noted by the process's handlers) must end it while
// FLTK waits too: under a message box the toolkit's modal loop is the only one running.
void on_signal_wake(FL_SOCKET fd, void*) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    x11::exit_if_signalled();
}

// FLTK 1.3's fl_open_display() exits the process when there is no X server. Open the
// connection ourselves so that a missing display is an answer, not an exit.
bool open_toolkit_display() {
    if (g_connection_lost) return false;
    if (fl_display) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Fl::fatal = on_fltk_fatal;
    fl_open_display(display);
    // Every window and message box the toolkit makes carries the game's class and name.
    Fl_Window::default_xclass(x11::kWindowInstanceName);
    fl_message_title_default("Brakmoor");
    if (const int wake = x11::signal_wake_fd(); wake >= 0) {
        Fl::add_fd(wake, FL_READ, on_signal_wake);
    }
    // Set after FLTK's set-up so it stays ours; the display, once open, installs its own.
    XSetIOErrorHandler(on_io_error);
    return true;
}

void button_pressed(Fl_Widget*, void* data) {
    post_event(kEventGadgetAction, static_cast<GadgetImpl*>(data));
}

// FLTK calls a window's callback both for the window manager's close request and for an
// Escape that no widget took. The close request is the game's window-close event; Escape
// belongs to the window's Escape button when it has one (that button normally takes the
// key first through its shortcut), and otherwise does nothing: a dialog without a Cancel
// button is not closed by a stray key.
void window_callback(Fl_Widget*, void* data) {
    auto* window = static_cast<GadgetImpl*>(data);
    const bool escape = Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
    if (!escape) {
        post_event(kEventWindowClose, window);
        return;
    }
    for (GadgetImpl* child : window->children) {
        if (child->escape_presses) {
            post_event(kEventGadgetAction, child);
            return;
        }
    }
}

GadgetImpl* window_of(const Gadget& gadget) {
    assert(gadget && gadget->widget && gadget->widget->as_window() && !gadget->window &&
           "labels and buttons go inside a live top-level window");
    return gadget.get();
}

// The game's texts are shown as they are. FLTK reads "@name" in a label or message as a
// symbol to draw (measured: "mail me@home" showed as "mail me", the rest swallowed) and
// "&x" in a button as an underlined Alt shortcut; doubled, each stands for itself.
std::string literal_text(const std::string& text, bool in_button) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '@' || (in_button && c == '&')) out += c;
        out += c;
    }
    return out;
}

// A message box's text: FLTK's usual font and size, lines at most this wide, and the height of the
// box beyond its text (the margins above and below and the button's row).
constexpr Fl_Font kMessageFont = FL_HELVETICA;
constexpr int kMessageWidth = 600;
constexpr int kMessageBoxChrome = 100;

// `text` broken into lines no wider than `width` pixels in the current font: at a space
// where one is, inside a word too long for a line (a long path) where none is, never
// inside a UTF-8 character. The text's own line breaks stay.
std::string wrap_text(const std::string& text, int width) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            std::size_t next = i + 1;  // one character: a byte and the continuation bytes after it
            while (next < paragraph.size() && (static_cast<unsigned char>(paragraph[next]) & 0xc0) == 0x80) ++next;
            const std::string character = paragraph.substr(i, next - i);
            i = next;
            const std::string longer = line + character;
            if (line.empty() || fl_width(longer.c_str(), static_cast<int>(longer.size())) <= width) {
                line = longer;
                continue;
            }
            // The line is full. A space here ends it; otherwise it ends at its last space,
            // the word after that going on in the next line, or where it is when it has none.
            if (character == " ") {
                out += line + "\n";
                line.clear();
                continue;
            }
            const std::size_t space = line.rfind(' ');
            if (space == std::string::npos) {
                out += line + "\n";
                line = character;
            } else {
                out += line.substr(0, space) + "\n";
                line = line.substr(space + 1) + character;
            }
        }
        out += line;
        if (end == text.size()) break;
        out += "\n";
        start = end + 1;
    }
    return out;
}

// `text` with its middle lines given up for "..." when it has more than `most` lines: its
// beginning and its end, where a message names the file and the reason, stay.
std::string fit_lines(const std::string& text, int most) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (static_cast<int>(lines.size()) <= most) return text;
    const std::size_t head = static_cast<std::size_t>(most - 1) / 2;
    const std::size_t tail = static_cast<std::size_t>(most - 1) - head;
    std::string out;
    for (std::size_t k = 0; k < head; ++k) out += lines[k] + "\n";
    out += "...";
    for (std::size_t k = lines.size() - tail; k < lines.size(); ++k) out += "\n" + lines[k];
    return out;
}

// Puts a freshly made widget into the window and ties it to a new gadget.
Gadget adopt_child(Fl_Widget* widget, const std::string& text, bool in_button,
                   GadgetImpl* window) {
    auto gadget = std::make_shared<GadgetImpl>();
    gadget->widget = widget;
    gadget->window = window;
    widget->copy_label(literal_text(text, in_button).c_str());
    auto* group = static_cast<Fl_Window*>(window->widget);
    group->add(widget);
    group->redraw();
    window->children.push_back(gadget.get());
    return gadget;
}

// Handles every event the X server has raised for the dialog so far. The server writes
// each event to our socket as a piece of its own and stops at about 277 unread pieces
// (measured), holding the rest back until we read; one pass of FLTK's loop therefore saw
// 300 clicks as 138 and then 162. The round trip reads everything raised before it, so
// the queue's limit applies to what happened, not to how the socket was read.
void take_in_pending_events() {
    if (fl_display) XSync(fl_display, False);
    for (int pass = 0; pass < 1000 && Fl::ready(); ++pass) Fl::check();
}

}  // namespace

void GadgetImpl::release() {
    if (window) {
        auto& siblings = window->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        static_cast<Fl_Window*>(window->widget)->remove(widget);
        static_cast<Fl_Window*>(window->widget)->redraw();
        window = nullptr;
        delete widget;
        widget = nullptr;
        return;
    }
    if (!widget) return;
    for (GadgetImpl* child : children) {  // deleted below with the window's group
        child->widget = nullptr;
        child->window = nullptr;
    }
    children.clear();
    widget->hide();
    delete widget;
    widget = nullptr;
    // FLTK's requests wait in its connection's buffer; without this the destroyed window
    // could linger on screen after the game's display has opened on its own connection.
    Fl::flush();
    if (fl_display) XSync(fl_display, False);
}

Gadget desktop_area() {
    auto desktop = std::make_shared<GadgetImpl>();
    if (open_toolkit_display()) {
        // The whole first screen, not the work area a panel leaves free.
        int x = 0, y = 0;
        Fl::screen_xywh(x, y, desktop->desktop_width, desktop->desktop_height, 0);
    }
    return desktop;
}

int gadget_width(const Gadget& gadget) {
    assert(gadget);
    return gadget->widget ? gadget->widget->w() : gadget->desktop_width;
}

int gadget_height(const Gadget& gadget) {
    assert(gadget);
    return gadget->widget ? gadget->widget->h() : gadget->desktop_height;
}

Gadget create_window(const std::string& title, int x, int y, int width, int height,
                     const Gadget& parent, int style) {
    assert(!parent && "the game makes top-level windows only");
    (void)parent;
    (void)style;  // every window the game makes is an ordinary titled one
    if (!open_toolkit_display()) return nullptr;

    auto gadget = std::make_shared<GadgetImpl>();
    Fl_Group::current(nullptr);
    // Given a position, FLTK asks for exactly that place for the client area; with no
    // window manager the server puts it there, and a manager adds its frame around it.
    auto* window = new Fl_Window(x, y, width, height);
    window->end();
    window->copy_label(title.c_str());
    window->callback(window_callback, gadget.get());
    gadget->widget = window;
    window->show();
    return gadget;
}

Gadget create_label(const std::string& text, int x, int y, int width, int height,
                    const Gadget& window, int style) {
    GadgetImpl* parent = window_of(window);
    (void)style;  // the game's only label style: plain text, left-aligned, wrapped
    Fl_Group::current(nullptr);
    auto* box = new Fl_Box(FL_NO_BOX, x, y, width, height, nullptr);
    box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    return adopt_child(box, text, false, parent);
}

Gadget create_text_field(const std::string& text, int x, int y, int width, int height,
                         const Gadget& window, int style) {
    GadgetImpl* parent = window_of(window);
    (void)style;  // the only style: one plain line
    Fl_Group::current(nullptr);
    auto* field = new Fl_Input(x, y, width, height);
    Gadget gadget = adopt_child(field, "", false, parent);
    gadget->text_field = true;
    field->maximum_size(kTextFieldLength);
    field->value(text.substr(0, kTextFieldLength).c_str());
    field->take_focus();
    return gadget;
}

std::string gadget_text(const Gadget& gadget) {
    if (!gadget || !gadget->widget || !gadget->text_field) return "";
    const char* value = static_cast<Fl_Input*>(gadget->widget)->value();
    return value ? value : "";
}

Gadget create_button(const std::string& text, int x, int y, int width, int height,
                     const Gadget& window, int style) {
    GadgetImpl* parent = window_of(window);
    Fl_Group::current(nullptr);
    Fl_Button* button = style == kButtonStyleDefault ? new Fl_Return_Button(x, y, width, height)
                                                     : new Fl_Button(x, y, width, height);
    Gadget gadget = adopt_child(button, text, true, parent);
    button->callback(button_pressed, gadget.get());
    if (style == kButtonStyleCancel) {
        button->shortcut(FL_Escape);
        gadget->escape_presses = true;
    }
    return gadget;
}

int wait_event() {
    take_in_pending_events();
    while (g_queue.empty()) {
        Fl::wait();  // blocks until the X server sends something; callbacks fill the queue
        take_in_pending_events();
    }
    g_current = g_queue.front();
    g_queue.pop_front();
    return g_current.kind;
}

int event_id() { return g_current.kind; }

Gadget event_source() { return g_current.source.lock(); }

void free_gadget(const Gadget& gadget) {
    if (gadget) gadget->release();
}

void notify(const std::string& text, int serious) {
    // Without an X server there is no box to show; the caller has printed the text.
    if (!open_toolkit_display()) return;
    fl_message_hotspot(0);
    fl_close = "Close";
    // FLTK's box is as wide and as tall as its text: the text comes wrapped, and cut to
    // what the screen can hold, so the box and its button stay on screen.
    fl_message_font(kMessageFont, FL_NORMAL_SIZE);
    fl_font(kMessageFont, FL_NORMAL_SIZE);
    int screen_x = 0, screen_y = 0, screen_w = 0, screen_h = 0;
    Fl::screen_work_area(screen_x, screen_y, screen_w, screen_h);
    const int most_lines = std::max(3, (screen_h - kMessageBoxChrome) / std::max(1, fl_height()));
    const std::string shown = literal_text(fit_lines(wrap_text(text, kMessageWidth), most_lines), false);
    if (serious) {
        fl_alert("%s", shown.c_str());
    } else {
        fl_message("%s", shown.c_str());
    }
}

}  // namespace platform
