// Choosing a replay from the command line.
#include "flow/replay_listing.h"

#include <filesystem>
#include <string_view>
#include <ostream>
#include <system_error>
#include <vector>

#include "flow/replay_viewing.h"
#include "platform/process.h"
#include "platform/storage.h"
#include "replay/replay.h"

namespace {

// The computer's level byte 0, 1 or 2 becomes its word; any other byte gives "unknown level", so
// such a file is still listed.
const char* level_name(std::uint8_t level) {
    switch (level) {
    case 0: return "easy";
    case 1: return "normal";
    case 2: return "hard";
    }
    return "unknown level";
}

// "map 1" to "map 3" when the replay's map is that map file's bytes, else "own map".
std::string arena_of(const std::string& map) {
    // Reads map1.txt, map2.txt and map3.txt from the working directory in turn, each capped at
    // replay::kMaxMapBytes. A file that cannot be read is skipped, and the first whose bytes equal
    // the replay's map exactly names it, so two identical map files give the lower number.
    for (int n = 1; n <= 3; ++n) {
        std::vector<std::uint8_t> bytes;
        if (platform::read_file("map" + std::to_string(n) + ".txt", replay::kMaxMapBytes, bytes) &&
            std::string(bytes.begin(), bytes.end()) == map) {
            return "map " + std::to_string(n);
        }
    }
    return "own map";
}

// "2026-12-13 15:04:05" from an automatic save's name.
std::string date_of(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // The first 19 characters of the file name hold the date and time; whatever separators the
    // name has at 10, 13 and 16 become the shown form's space and colons.
    std::string date = name.substr(0, 19);
    date[10] = ' ';
    date[13] = ':';
    date[16] = ':';
    return date;
}

// `path` as a shell reads it back: quoted when it holds anything but the plainest characters.
std::string shell_word(const std::string& path) {
    // An empty path starts as not plain, so it comes out as '' and still reads as one word.
    bool plain = !path.empty();
    for (const char c : path) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
        plain = plain && safe;
    }
    if (plain) return path;
    std::string quoted = "'";
    // Inside single quotes only the quote itself is special, so each ' closes the quote, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string padded(std::string text, std::size_t width) {
    // Text at or past `width` is kept whole, not cut, so a long field pushes the columns after it
    // to the right.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

std::string choose_replay(const std::string& named, std::string* message) {
    std::string why;
    if (named == kNewestReplay) {
        // An empty directory means there is no automatic save folder at all, and `why` holds the
        // reason.
        const std::string directory = replay::AutomaticSaveDirectory(&why);
        if (directory.empty()) {
            if (message) *message = "there is no last match to watch: " + why;
            return "";
        }
        const std::vector<std::string> saves = replay::AutomaticSavesNewestFirst(directory);
        if (saves.empty() && message) *message = "no match is kept in \"" + directory + "\" yet";
        // The saves come newest first, so the front one is the last match.
        return saves.empty() ? "" : saves.front();
    }
    std::error_code failed;
    // An error from is_directory, such as a missing path, counts as not a folder: the name passes
    // through unchanged and loading it later reports its own reason.
    if (!std::filesystem::is_directory(named, failed)) return named;
    const std::string newest = replay::NewestReplayIn(named, &why);
    if (newest.empty() && message) *message = "the folder \"" + named + "\" " + why;
    return newest;
}

int print_replays(std::ostream& out, std::ostream& err) {
    std::string why;
    const std::string directory = replay::AutomaticSaveDirectory(&why);
    if (directory.empty()) {
        err << "brakmoor: there are no kept replays: " << why << '\n';
        // Having no save folder fails on `err`; an empty folder below is not a failure and returns
        // ok.
        return platform::exit_status::replay_unreadable;
    }
    const std::vector<std::string> saves = replay::AutomaticSavesNewestFirst(directory);
    if (saves.empty()) {
        out << "No match is kept in \"" << directory << "\" yet.\n";
        return platform::exit_status::ok;
    }
    // The header's widths (21, 22, 9, 8, 17) are the same ones each row pads to, so the columns
    // line up.
    out << padded("DATE", 21) << padded("PLAYERS", 22) << padded("ARENA", 9) << padded("LENGTH", 8)
        << padded("RESULT", 17) << "WATCH WITH\n";
    for (const std::string& path : saves) {
        const replay::Summary s = replay::Summarize(path);
        out << padded(date_of(path), 21);
        // An unusable file still gets its date column, then its reason in place of the other
        // columns.
        if (!s.usable) {
            out << s.why << '\n';
            continue;
        }
        // A computer opponent is named before the network flag is looked at, with its level.
        const std::string players = s.about.computer ? std::string("computer, ") + level_name(s.about.computer_level)
                                    : s.about.network ? "network match"
                                                      : "one keyboard";
        std::string result = "left unfinished";
        if (s.end == replay::End::by_lives) {
            // Only a match ended by lives gets a winner: green 2 and red 0 give "green won 2-0",
            // equal lives "draw 1-1". Any other end stays "left unfinished".
            result = s.green_lives > s.red_lives ? "green won" : s.red_lives > s.green_lives ? "red won" : "draw";
            result += " " + std::to_string(s.green_lives) + "-" + std::to_string(s.red_lives);
        }
        out << padded(players, 22) << padded(arena_of(s.about.map), 9) << padded(replay_time(s.frames), 8)
            << padded(result, 17) << "--replay=" << shell_word(path) << '\n';
    }
    return platform::exit_status::ok;
}
