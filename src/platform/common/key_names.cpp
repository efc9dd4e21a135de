// Key positions by name: the names GLFW gives its key tokens, which follow a US layout.
#include <cctype>
#include <string>

#include "platform/keyboard.h"

namespace platform {
namespace {

struct Named {
    const char* name;
    int code;
};

// Keys with a single code; letters, digits, keypad digits and F-keys are ranges below. The
// keypad's Enter gives Enter's code, so only ENTER names it.
constexpr Named kNamedKeys[] = {
    {"BACKSPACE", 8},       {"TAB", 9},              {"ENTER", 13},        {"PAUSE", 19},
    {"CAPS_LOCK", 20},      {"ESCAPE", key::escape}, {"SPACE", 32},        {"PAGE_UP", 33},
    {"PAGE_DOWN", 34},      {"END", 35},             {"HOME", 36},         {"LEFT", 37},
    {"UP", 38},             {"RIGHT", 39},           {"DOWN", 40},         {"INSERT", 45},
    {"DELETE", 46},         {"KP_MULTIPLY", 106},    {"KP_ADD", 107},      {"KP_SUBTRACT", 109},
    {"KP_DECIMAL", 110},    {"KP_DIVIDE", 111},      {"NUM_LOCK", 144},    {"SCROLL_LOCK", 145},
    {"LEFT_SHIFT", 160},    {"RIGHT_SHIFT", 161},    {"LEFT_CONTROL", 162}, {"RIGHT_CONTROL", 163},
    {"LEFT_ALT", 164},      {"RIGHT_ALT", 165},      {"SEMICOLON", 186},   {"EQUAL", 187},
    {"COMMA", 188},         {"MINUS", 189},          {"PERIOD", key::period}, {"SLASH", key::slash},
    {"GRAVE_ACCENT", 192},  {"LEFT_BRACKET", 219},   {"BACKSLASH", 220},
    {"RIGHT_BRACKET", key::right_bracket},           {"APOSTROPHE", key::apostrophe},
};

constexpr int kFirstFunctionKey = 112;  // F1; F1..F24 are 112..135
constexpr int kFunctionKeys = 24;

}  // namespace

std::string key_position_name(int code) {
    if (code >= key::digit0 && code <= key::digit0 + 9) return std::string(1, static_cast<char>('0' + code - key::digit0));
    if (code >= key::letter_a && code <= key::letter_a + 25) return std::string(1, static_cast<char>('A' + code - key::letter_a));
    if (code >= key::keypad0 && code <= key::keypad0 + 9) return "KP_" + std::to_string(code - key::keypad0);
    if (code >= kFirstFunctionKey && code < kFirstFunctionKey + kFunctionKeys) {
        return "F" + std::to_string(code - kFirstFunctionKey + 1);
    }
    for (const Named& k : kNamedKeys) {
        if (k.code == code) return k.name;
    }
    return {};
}

int key_code_named(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Every code a name can give is below 256: try them all and keep the one named so.
    for (int code = 0; code < 256; ++code) {
        if (!upper.empty() && key_position_name(code) == upper) return code;
    }
    return -1;
}

}  // namespace platform
