// Reading the players' keys.conf.
#include "flow/keys_file.h"

#include <array>
#include <cctype>
#include <iostream>
#include <vector>

#include "platform/files.h"
#include "platform/gui.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace {

// A file of this game's keys is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// Lines longer than this are refused whole, before the comment is cut off.
constexpr std::size_t kMaxLine = 200;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The index order here matches the field order in key_of and key_at: left, right, forward (drive),
// fire.
constexpr std::array<const char*, 4> kActions = {"turn-left", "turn-right", "drive", "fire"};

// Each char goes through unsigned char, since tolower is undefined for negative values other than
// EOF.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int& key_of(KeySet& keys, int tank, int action) {
    TankKeys& t = tank == 0 ? keys.green : keys.red;
    int* const fields[] = {&t.left, &t.right, &t.forward, &t.fire};
    return *fields[action];
}

// `k` runs over 0 to 7: k / 4 picks the tank and k % 4 the action, so 6 is red drive.
int key_at(const KeySet& keys, int k) {
    const TankKeys& t = k / 4 == 0 ? keys.green : keys.red;
    const int codes[] = {t.left, t.right, t.forward, t.fire};
    return codes[k % 4];
}

const char* tank_name(int tank) { return tank == 0 ? "green" : "red"; }

// The keys the screens read: Esc, P, M (mute) and the digits of the main row.
bool belongs_to_screens(int code) {
    // The screens read these keys in the matches and menus themselves, so a tank key among them
    // would also quit, pause, mute or pick an arena.
    return code == platform::key::escape || code == platform::key::letter('P') ||
           code == platform::key::letter('M') ||
           (code >= platform::key::digit(0) && code <= platform::key::digit(9));
}

// Runs of blanks between words give no empty words.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// What is wrong with one line, or empty; sets the key in `keys` when nothing is. `given`
// holds the line that gave each tank's action, 0 where none did yet.
std::string read_line(std::string_view line, int number, KeySet& keys, int (&given)[2][4]) {
    if (line.size() > kMaxLine) return "it is longer than " + std::to_string(kMaxLine) + " characters";
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Any control byte but tab, and DEL, refuses the line; bytes from 0x80 up pass, so UTF-8
        // in comments is allowed.
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) return "it holds a byte that is not text";
    }
    // Everything from the first '#' goes, so "green fire A # main" reads as three words.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = words_of(line);
    // Blank and comment-only lines are not errors.
    if (words.empty()) return {};
    if (words.size() != 3) return "expected a tank, an action and a key, as in \"green fire A\"";

    const std::string tank_word = lower(words[0]);
    const int tank = tank_word == "green" ? 0 : tank_word == "red" ? 1 : -1;
    if (tank < 0) return "unknown tank \"" + std::string(words[0]) + "\" (green or red)";
    int action = -1;
    for (int a = 0; a < 4; ++a) {
        if (lower(words[1]) == kActions[a]) action = a;
    }
    if (action < 0) {
        return "unknown action \"" + std::string(words[1]) + "\" (turn-left, turn-right, drive or fire)";
    }
    const int code = platform::key_code_named(words[2]);
    if (code < 0) return "unknown key name \"" + std::string(words[2]) + "\"";
    if (belongs_to_screens(code)) {
        return platform::key_position_name(code) + " belongs to the screens (Esc, P, M and the digits 0 to 9)";
    }
    // `given` holds line numbers, which start at 1, so 0 is free to mean "not given"; a repeat
    // names the first line.
    if (given[tank][action] != 0) {
        return std::string(tank_name(tank)) + " " + kActions[action] + " was given on line " +
               std::to_string(given[tank][action]) + " already";
    }
    given[tank][action] = number;
    key_of(keys, tank, action) = code;
    return {};
}

// The first key that two actions share, as a message; empty when every key is one action's.
// Named from the line that gave it, or as a default.
std::string shared_key(const KeySet& keys, const int (&given)[2][4]) {
    // All eight keys are compared pairwise, defaults included, and only the first pair found is
    // reported.
    for (int i = 0; i < 8; ++i) {
        for (int j = i + 1; j < 8; ++j) {
            const int a = key_at(keys, i);
            if (a != key_at(keys, j)) continue;
            const auto what = [&](int k) {
                const int line = given[k / 4][k % 4];
                return std::string(tank_name(k / 4)) + " " + kActions[k % 4] +
                       (line != 0 ? " (line " + std::to_string(line) + ")" : " (by default)");
            };
            // The message names the later line, the one to change.
            const int later = given[j / 4][j % 4] >= given[i / 4][i % 4] ? j : i;
            return "line " + std::to_string(given[later / 4][later % 4]) + ": " +
                   platform::key_position_name(a) + " is both " + what(i) + " and " + what(j);
        }
    }
    return {};
}

}  // namespace

KeysInForce read_keys_text(std::string_view text, const std::string& file) {
    KeysInForce result;
    // Keys go into a local set and reach `result` only at the end, so any error returns the
    // defaults untouched.
    KeySet keys = KeySet::Defaults();
    int given[2][4] = {};
    int number = 0;
    // Editors that save UTF-8 with a byte order mark put it before the first line.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read, and a final line end adds no empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // Files with CRLF line ends are read as the same lines.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string why = read_line(line, number, keys, given);
        if (!why.empty()) {
            // Reading stops at the first bad line, so only one fault is ever reported.
            result.error = file + ": line " + std::to_string(number) + ": " + why;
            return result;
        }
    }
    if (const std::string shared = shared_key(keys, given); !shared.empty()) {
        result.error = file + ": " + shared;
        return result;
    }
    // `file` is set only on success; print_keys tells from it whether the file was used.
    result.keys = keys;
    result.file = file;
    return result;
}

KeysInForce load_keys() {
    const std::string path = platform::config_file_path("keys.conf");
    // With no config path there is no error and no file: the defaults, said nowhere.
    if (path.empty()) return {};
    std::string text, why;
    switch (platform::read_small_file(path, kMaxFileBytes, text, why)) {
    case platform::SmallFile::missing:
        // A missing file is silent unless read_small_file gave a reason, such as a path too long
        // to look at.
        if (!why.empty()) platform::warn("no keys file is looked for at " + path + ": " + why);
        return {};
    case platform::SmallFile::failed: {
        KeysInForce result;
        // A file that exists but cannot be read becomes an error, reported like a bad line.
        result.error = path + ": cannot be read: " + why;
        return result;
    }
    case platform::SmallFile::read:
        break;
    }
    return read_keys_text(text, path);
}

void report_keys_error(const std::string& error) {
    std::cerr << "brakmoor: " << error << "; playing with the default keys\n";
    platform::notify(error + "\n\nThe game starts with the default keys.", 0);
}
