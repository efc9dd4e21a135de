// Where replays are kept: the automatic saves under the user's data home, named by date and
// time and rotated, and a file of the player's choosing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/process.h"
#include "platform/storage.h"
#include "replay/replay.h"

namespace replay {
namespace {

// The length of an automatic save's date and time, "2026-12-13_15-04-05".
constexpr std::size_t kStampLength = 19;

// Where an automatic save stands among the others: its date and time, then its count
// within that second. Nothing for a name that is not an automatic save's.
std::optional<std::pair<std::string, unsigned long>> SaveOrder(std::string_view name) {
    const std::string_view extension = kFileExtension;
    if (name.size() < kStampLength + extension.size() || !name.ends_with(extension)) return std::nullopt;
    const std::string_view stamp = name.substr(0, kStampLength);
    constexpr std::string_view kPattern = "dddd-dd-dd_dd-dd-dd";  // d: a digit
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const bool fits = kPattern[i] == 'd' ? stamp[i] >= '0' && stamp[i] <= '9' : stamp[i] == kPattern[i];
        if (!fits) return std::nullopt;
    }
    std::string_view count = name.substr(kStampLength, name.size() - kStampLength - extension.size());
    unsigned long n = 1;
    if (!count.empty()) {
        if (count.size() < 2 || count.size() > 10 || count[0] != '_' || count[1] == '0') return std::nullopt;
        n = 0;
        for (const char c : count.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<unsigned long>(c - '0');
        }
        if (n < 2) return std::nullopt;
    }
    return std::make_pair(std::string(stamp), n);
}

// Removes the oldest automatic saves in `directory` until kKeptAutomaticSaves are left, the
// one just saved as `saved` among them whatever its age. Age is the file's own time, not
// its name: names follow the wall clock, which may have been set ahead or moved by a change
// of time zone, and a save named later than now must not push out the one just made. A file
// whose time is later than the new save's was made while the clock was ahead, before it was
// set right: such files go first. Only regular files count; a folder or a link named like a
// save is neither counted nor touched.
void Rotate(const std::string& directory, const std::string& saved) {
    platform::EntryFacts now;
    if (!platform::entry_facts(saved, now)) now.modified_ns = INT64_MAX;
    struct Save {
        bool ahead;  // its time is later than the new save's
        std::int64_t modified_ns;
        std::pair<std::string, unsigned long> order;  // ties of time go by the names
        std::string path;
        bool operator<(const Save& other) const {
            if (ahead != other.ahead) return ahead;
            return std::tie(modified_ns, order) < std::tie(other.modified_ns, other.order);
        }
    };
    std::vector<Save> others;
    for (const std::string& name : platform::list_directory(directory)) {
        const std::string path = directory + "/" + name;
        if (path == saved) continue;
        std::optional<std::pair<std::string, unsigned long>> order = SaveOrder(name);
        platform::EntryFacts facts;
        if (!order || !platform::entry_facts(path, facts) || !facts.regular) continue;
        others.push_back(Save{facts.modified_ns > now.modified_ns, facts.modified_ns, std::move(*order), path});
    }
    const std::size_t keep_others = kKeptAutomaticSaves - 1;
    if (others.size() <= keep_others) return;
    std::sort(others.begin(), others.end());
    for (std::size_t i = 0; i < others.size() - keep_others; ++i) {
        std::string why;
        if (!platform::remove_file(others[i].path, &why)) {
            platform::warn("cannot remove the old replay \"" + others[i].path + "\": " + why);
        }
    }
}

}  // namespace

std::string AutomaticSaveDirectory(std::string* why) {
    const std::string home = platform::user_data_home(why);
    return home.empty() ? home : home + "/brakmoor/replays";
}

std::string AutomaticSaveName(const platform::LocalTime& when, int count) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    std::string name = stamp;
    if (count > 1) name += "_" + std::to_string(count);
    return name + kFileExtension;
}

std::string SaveAutomatic(const std::string& directory, const std::vector<std::uint8_t>& bytes,
                          const platform::LocalTime& when, std::string* why) {
    if (!platform::make_directories(directory, why)) return "";
    // Another game may have saved in the same second: the next free count, never its file.
    for (int count = 1; count <= 100; ++count) {
        const std::string path = directory + "/" + AutomaticSaveName(when, count);
        bool exists = false;
        if (platform::write_whole_file(path, bytes, platform::ExistingFile::keep, why, &exists)) {
            Rotate(directory, path);
            return path;
        }
        if (!exists) return "";
    }
    if (why) *why = "a hundred replays were already saved in the same second";
    return "";
}

bool SaveAs(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* why) {
    return platform::write_whole_file(path, bytes, platform::ExistingFile::replace, why);
}

}  // namespace replay

namespace replay {

std::vector<std::string> AutomaticSavesNewestFirst(const std::string& directory) {
    std::vector<std::pair<std::pair<std::string, unsigned long>, std::string>> saves;
    for (const std::string& name : platform::list_directory(directory)) {
        if (auto order = SaveOrder(name)) saves.emplace_back(std::move(*order), name);
    }
    std::sort(saves.rbegin(), saves.rend());
    std::vector<std::string> paths;
    for (const auto& save : saves) paths.push_back(directory + "/" + save.second);
    return paths;
}

}  // namespace replay
