// The headless dialog toolkit: gadgets are records, events come from the test's script.
#include <deque>
#include <utility>

#include "platform/gui.h"
#include "platform/headless/headless_internal.h"
#include "platform/headless_control.h"
#include "platform/process.h"

namespace platform {

// Gadgets are plain records whose kind is "window", "label", "button", "field" or "desktop".
// free_gadget only clears alive, so the record stays in the list and any holder's pointer stays
// valid, while event matching skips it.
struct GadgetImpl {
    std::string kind;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    int style = 0;
    bool alive = true;
};

namespace {

// One record for the process, replaced whole by reset_gui. created keeps a line describing each
// gadget made, and notices keeps the text of each notify call.
struct Gui {
    int desktop_width = 1024;
    int desktop_height = 768;
    bool fail_windows = false;
    std::deque<headless::DialogEvent> script;
    std::vector<Gadget> gadgets;  // in creation order
    std::vector<std::string> created;
    int current_kind = 0;
    Gadget current_source;
    std::vector<std::string> notices;
};

Gui& gui() {
    static Gui g;
    return g;
}

// A button "OK" at (10, 20), 80 x 24, style 6, is recorded as "button:OK@10,20,80,24/6".
Gadget make(const char* kind, const std::string& text, int x, int y, int w, int h, int style) {
    auto g = std::make_shared<GadgetImpl>(GadgetImpl{kind, text, x, y, w, h, style, true});
    gui().gadgets.push_back(g);
    gui().created.push_back(std::string(kind) + ":" + text + "@" + std::to_string(x) + "," +
                            std::to_string(y) + "," + std::to_string(w) + "," +
                            std::to_string(h) + "/" + std::to_string(style));
    return g;
}

}  // namespace

// A fresh gadget on each call, never put in the gadget list, so no scripted event can name it.
Gadget desktop_area() {
    return std::make_shared<GadgetImpl>(
        GadgetImpl{"desktop", "", 0, 0, gui().desktop_width, gui().desktop_height, 0, true});
}

int gadget_width(const Gadget& gadget) { return gadget ? gadget->width : 0; }
int gadget_height(const Gadget& gadget) { return gadget ? gadget->height : 0; }

// The parent plays no part. With fail_window_creation set only windows fail; labels, buttons and
// fields are still made.
Gadget create_window(const std::string& title, int x, int y, int width, int height,
                     const Gadget& parent, int style) {
    (void)parent;
    if (gui().fail_windows) return nullptr;
    return make("window", title, x, y, width, height, style);
}

Gadget create_label(const std::string& text, int x, int y, int width, int height,
                    const Gadget& window, int style) {
    (void)window;
    return make("label", text, x, y, width, height, style);
}

Gadget create_button(const std::string& text, int x, int y, int width, int height,
                     const Gadget& window, int style) {
    (void)window;
    return make("button", text, x, y, width, height, style);
}

Gadget create_text_field(const std::string& text, int x, int y, int width, int height,
                         const Gadget& window, int style) {
    (void)window;
    return make("field", text.substr(0, kTextFieldLength), x, y, width, height, style);
}

std::string gadget_text(const Gadget& gadget) {
    return gadget && gadget->kind == "field" ? gadget->text : "";
}

// Returns the next scripted event that is not typing; a script that ends in typing still counts as
// run out.
int wait_event() {
    Gui& g = gui();
    // Typing replaces what the newest live text field holds, as the player's editing would,
    // and raises no event of its own.
    while (!g.script.empty() && g.script.front().kind == headless::kTypeIntoField) {
        // Newest first, so typing goes to the field made last that is still alive. With no live
        // field the typed text is dropped.
        for (auto it = g.gadgets.rbegin(); it != g.gadgets.rend(); ++it) {
            if ((*it)->alive && (*it)->kind == "field") {
                (*it)->text = g.script.front().source.substr(0, kTextFieldLength);
                break;
            }
        }
        g.script.pop_front();
    }
    // A real dialog would wait for the player for ever; a test whose script ran out has a
    // fault, and the fatal path makes that visible instead of hanging.
    if (g.script.empty()) fail("headless dialog: the test's script ran out of events", 99);
    const headless::DialogEvent event = g.script.front();
    g.script.pop_front();
    g.current_kind = event.kind;
    g.current_source = nullptr;
    // With no break, the last live match in creation order wins. A named event matches any
    // non-field gadget whose text equals the name, so a window title or label can match as well as
    // a button, and an unnamed close matches the newest live window. With no match the source is
    // null, but the kind is still returned.
    for (const Gadget& gadget : g.gadgets) {
        const bool named = !event.source.empty() && gadget->kind != "field" && gadget->text == event.source;
        const bool window_close = event.source.empty() && event.kind == kEventWindowClose &&
                                  gadget->kind == "window";
        if (gadget->alive && (named || window_close)) g.current_source = gadget;
    }
    return g.current_kind;
}

int event_id() { return gui().current_kind; }
Gadget event_source() { return gui().current_source; }

void free_gadget(const Gadget& gadget) {
    if (gadget) gadget->alive = false;
}

// Never blocks: the alert level is dropped and the text joins the notices a test reads back.
void notify(const std::string& text, int serious) {
    (void)serious;
    headless::detail::note(text);
}

namespace headless {

namespace detail {
void reset_gui() { gui() = Gui{}; }
void note(const std::string& text) { gui().notices.push_back(text); }
}  // namespace detail

// Replaces any events still waiting instead of adding to them.
void script_dialog(std::vector<DialogEvent> events) {
    gui().script = std::deque<DialogEvent>(events.begin(), events.end());
}
void fail_window_creation(bool fail) { gui().fail_windows = fail; }
void set_desktop_size(int width, int height) {
    gui().desktop_width = width;
    gui().desktop_height = height;
}
std::vector<std::string> notices() { return gui().notices; }
std::vector<std::string> dialog_gadgets() { return gui().created; }

}  // namespace headless
}  // namespace platform
