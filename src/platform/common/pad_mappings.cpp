// Checking a player's gamepad mapping lines before GLFW parses them.
#include "platform/common/pad_mappings.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {
namespace {

// GLFW copies a mapping line into a 1024-byte buffer and ignores longer ones.
constexpr std::size_t kMaxLine = 1023;
// GLFW keeps a mapping's name in 128 bytes with its terminator.
constexpr std::size_t kMaxName = 127;

// Keys listed here have their values checked as element sources; any other key, such as platform
// or one GLFW does not know, passes with whatever value it has.
constexpr std::array<std::string_view, 21> kElements = {
    "a", "b", "x", "y", "back", "start", "guide", "leftshoulder", "rightshoulder",
    "leftstick", "rightstick", "dpup", "dpright", "dpdown", "dpleft", "lefttrigger",
    "righttrigger", "leftx", "lefty", "rightx", "righty"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Reads a decimal number of 1 to 3 digits at `s`; -1 when there is none.
int number(std::string_view& s) {
    int n = 0, digits = 0;
    // At most three digits are read. If a fourth digit follows, the result is -1 rather than a
    // prefix, so "b1234" is refused instead of being read as 123.
    while (!s.empty() && is_digit(s.front()) && digits < 3) {
        n = n * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++digits;
    }
    return digits == 0 || (!s.empty() && is_digit(s.front())) ? -1 : n;
}

// A gamepad element's source: b<index>, [+-]a<index>[~] or h<hat>.<bit>.
bool element_ok(std::string_view v) {
    // A sign is taken only before an axis: "+a3" goes on to the axis check, while "+b1" is refused
    // here.
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        v.remove_prefix(1);
        if (v.empty() || v.front() != 'a') return false;
    }
    if (v.empty()) return false;
    const char kind = v.front();
    v.remove_prefix(1);
    if (kind == 'b') {
        const int index = number(v);
        return index >= 0 && index <= 255 && v.empty();
    }
    if (kind == 'a') {
        const int index = number(v);
        if (index < 0 || index > 255) return false;
        // The ~ inversion is optional and may only come last, so "a2~x" is refused.
        if (!v.empty() && v.front() == '~') v.remove_prefix(1);
        return v.empty();
    }
    if (kind == 'h') {
        const int hat = number(v);
        // The hat index must be 0 to 15 and be followed directly by a dot.
        if (hat < 0 || hat > 15 || v.empty() || v.front() != '.') return false;
        v.remove_prefix(1);
        const int bit = number(v);
        // Exactly one direction bit must be given: "h0.4" passes, while "h0.3" and "h0.16" are
        // refused.
        return v.empty() && (bit == 1 || bit == 2 || bit == 4 || bit == 8);
    }
    return false;
}

// Why `line` is no mapping, or empty when it is one.
std::string_view fault(std::string_view line) {
    // Checks run cheapest first, and only the first fault found is reported.
    if (line.size() > kMaxLine) return "it is longer than 1023 bytes";
    for (const char c : line) {
        // Tab is the only control byte let through. Bytes from 0x80 up pass, so UTF-8 names
        // survive.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return "it holds a control character";
    }
    // Characters 0 to 31 must all be hex digits and character 32 must be the comma.
    if (line.size() < 33 || !std::all_of(line.begin(), line.begin() + 32, is_hex) || line[32] != ',') {
        return "it does not start with a 32-digit GUID and a comma";
    }
    std::string_view rest = line.substr(33);
    const std::size_t name_end = rest.find(',');
    // The name runs from after the GUID's comma to the next comma and must be 1 to 127 bytes long.
    if (name_end == std::string_view::npos || name_end == 0 || name_end > kMaxName) {
        return "its name is missing, longer than 127 bytes or not followed by a comma";
    }
    rest.remove_prefix(name_end + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find(',');
        const std::string_view field = rest.substr(0, end);
        // The last field, which has no comma after it, takes the rest of the line, which ends the
        // loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Empty fields, as a trailing comma leaves, are skipped rather than refused.
        if (field.empty()) continue;
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) return "a field is not name:value";
        const std::string_view key = field.substr(0, colon);
        const std::string_view value = field.substr(colon + 1);
        // key.front() is safe here because colon > 0 was checked above.
        if (key.front() == '+' || key.front() == '-') return "it uses output modifiers, which GLFW does not take";
        if (std::find(kElements.begin(), kElements.end(), key) != kElements.end()) {
            if (!element_ok(value)) return "a button, axis or hat is not given as b1, a2, +a3, a4~ or h0.4";
        } else if (key == "platform" && value.empty()) {
            return "its platform is empty";
        }
    }
    return {};
}

}  // namespace

PadMappings filter_pad_mappings(std::string_view text) {
    PadMappings kept;
    int number_of_line = 0;
    // Editors that save UTF-8 with a byte order mark put it before the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The byte order mark is dropped only at the very start of the text, never before later lines.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line without LF is still read, and a trailing LF yields no extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number_of_line;
        // CRLF files read the same as LF files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        // A line holding only spaces or tabs counts as blank, and one whose first other character
        // is # is a comment.
        if (first == std::string_view::npos || line[first] == '#') continue;
        const std::string_view why = fault(line);
        if (why.empty()) {
            // Kept lines are always re-ended with a bare LF, whatever the file used.
            kept.lines.append(line);
            kept.lines.push_back('\n');
            ++kept.kept;
        } else if (kept.refused++ == 0) {
            kept.first_refused = number_of_line;
            kept.why = why;
        }
    }
    return kept;
}

}  // namespace platform
