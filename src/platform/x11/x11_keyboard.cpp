// The keyboard: GLFW's key tokens turned into the game's key codes, fed to the shared
// keyboard state as the window's events are taken in.
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "platform/common/backend.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/x11/x11_internal.h"

namespace platform {
namespace x11 {
namespace {

struct Translation {
    int glfw_key;
    int code;
};

// Keys with a single code. GLFW names keys by where they stand on a US keyboard, which is
// what the game's codes mean too. Ranges (digits, letters, keypad digits, F-keys) are
// handled in game_key_code.
constexpr Translation kSingleKeys[] = {
    {GLFW_KEY_BACKSPACE, 8},      {GLFW_KEY_TAB, 9},
    {GLFW_KEY_ENTER, 13},         {GLFW_KEY_KP_ENTER, 13},
    {GLFW_KEY_LEFT_SHIFT, 160},   {GLFW_KEY_RIGHT_SHIFT, 161},
    {GLFW_KEY_LEFT_CONTROL, 162}, {GLFW_KEY_RIGHT_CONTROL, 163},
    {GLFW_KEY_LEFT_ALT, 164},     {GLFW_KEY_RIGHT_ALT, 165},
    {GLFW_KEY_PAUSE, 19},         {GLFW_KEY_CAPS_LOCK, 20},
    {GLFW_KEY_ESCAPE, key::escape},
    {GLFW_KEY_SPACE, key::space},         {GLFW_KEY_PAGE_UP, 33},
    {GLFW_KEY_PAGE_DOWN, 34},     {GLFW_KEY_END, 35},
    {GLFW_KEY_HOME, 36},          {GLFW_KEY_LEFT, 37},
    {GLFW_KEY_UP, 38},            {GLFW_KEY_RIGHT, key::right},
    {GLFW_KEY_DOWN, 40},          {GLFW_KEY_INSERT, 45},
    {GLFW_KEY_DELETE, 46},        {GLFW_KEY_KP_MULTIPLY, 106},
    {GLFW_KEY_KP_ADD, 107},       {GLFW_KEY_KP_SUBTRACT, 109},
    {GLFW_KEY_KP_DECIMAL, 110},   {GLFW_KEY_KP_DIVIDE, 111},
    {GLFW_KEY_NUM_LOCK, 144},     {GLFW_KEY_SCROLL_LOCK, 145},
    {GLFW_KEY_SEMICOLON, 186},    {GLFW_KEY_EQUAL, 187},
    {GLFW_KEY_COMMA, 188},        {GLFW_KEY_MINUS, 189},
    {GLFW_KEY_PERIOD, key::period},
    {GLFW_KEY_SLASH, key::slash},
    {GLFW_KEY_GRAVE_ACCENT, 192}, {GLFW_KEY_LEFT_BRACKET, 219},
    {GLFW_KEY_BACKSLASH, 220},
    {GLFW_KEY_RIGHT_BRACKET, key::right_bracket},
    {GLFW_KEY_APOSTROPHE, key::apostrophe},
};

void on_key(GLFWwindow*, int glfw_key, int /*scancode*/, int action, int /*mods*/) {
    const int code = game_key_code(glfw_key);
    if (code < 0) return;
    // A held key's auto-repeat arrives as GLFW_REPEAT; it counts as one more press.
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        backend::note_key_down(code);
    } else if (action == GLFW_RELEASE) {
        backend::note_key_up(code);
    }
}

// The release of a key held while the window loses focus goes to another window, so the
// game would see it held for ever: every held key counts as released instead. (GLFW 3.3
// also reports releases for the keys it saw held; this does not depend on that.)
void on_focus(GLFWwindow*, int focused) {
    if (focused == GLFW_FALSE) backend::release_all_keys();
}

}  // namespace

int game_key_code(int glfw_key) {
    if (glfw_key >= GLFW_KEY_0 && glfw_key <= GLFW_KEY_9) {
        return key::digit0 + (glfw_key - GLFW_KEY_0);
    }
    if (glfw_key >= GLFW_KEY_A && glfw_key <= GLFW_KEY_Z) {
        return key::letter_a + (glfw_key - GLFW_KEY_A);
    }
    if (glfw_key >= GLFW_KEY_KP_0 && glfw_key <= GLFW_KEY_KP_9) {
        return key::keypad0 + (glfw_key - GLFW_KEY_KP_0);
    }
    if (glfw_key >= GLFW_KEY_F1 && glfw_key <= GLFW_KEY_F24) {
        return 112 + (glfw_key - GLFW_KEY_F1);
    }
    for (const Translation& t : kSingleKeys) {
        if (t.glfw_key == glfw_key) return t.code;
    }
    return -1;
}

void watch_keyboard(GLFWwindow* window) {
    glfwSetKeyCallback(window, on_key);
    glfwSetWindowFocusCallback(window, on_focus);
}

}  // namespace x11

namespace backend {

void take_pending_events() {
    x11::exit_if_signalled();
    GLFWwindow* window = x11::display_window();
    if (window == nullptr) return;
    glfwPollEvents();
    x11::poll_pads();
    // A close request on the display window ends the game as Esc does: through exit(),
    // so the clean-up closes the display and puts the video mode back.
    if (glfwWindowShouldClose(window) == GLFW_TRUE) std::exit(exit_status::ok);
}

}  // namespace backend
}  // namespace platform

namespace platform {
namespace {
std::string g_label_error;
void note_label_error(int, const char* description) { g_label_error = description != nullptr ? description : ""; }
}  // namespace

bool key_labels(const std::vector<int>& codes, std::vector<std::string>& labels, std::string& why) {
    labels.clear();
    // With the display open GLFW is running; otherwise it is started for the question only.
    const bool started_here = x11::display_window() == nullptr;
    if (started_here) {
        g_label_error.clear();
        const GLFWerrorfun previous = glfwSetErrorCallback(note_label_error);
        const bool ok = glfwInit() == GLFW_TRUE;
        glfwSetErrorCallback(previous);
        if (!ok) {
            why = g_label_error.empty() ? std::string("no X display") : g_label_error;
            return false;
        }
    }
    for (const int code : codes) {
        std::string label;
        for (int glfw_key = GLFW_KEY_SPACE; glfw_key <= GLFW_KEY_LAST; ++glfw_key) {
            if (x11::game_key_code(glfw_key) != code) continue;
            const char* name = glfwGetKeyName(glfw_key, 0);
            if (name != nullptr) label = name;
            break;
        }
        labels.push_back(label);
    }
    if (started_here) glfwTerminate();
    return true;
}

}  // namespace platform
