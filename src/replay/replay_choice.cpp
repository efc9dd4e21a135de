// Choosing a replay to watch: the newest in a folder, and what each kept replay holds.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/storage.h"
#include "replay/replay.h"

namespace replay {

// A listing error refuses the whole directory; entries without the extension, that are not regular
// files, or whose time cannot be read are passed over. Equal times fall to the greater full path,
// which within one directory means the greater name.
std::string NewestReplayIn(const std::string& directory, std::string* why) {
    std::string list_why;
    const std::vector<std::string> names = platform::list_directory(directory, &list_why);
    if (!list_why.empty()) {
        if (why) *why = "cannot be read: " + list_why;
        return "";
    }
    std::string newest;
    std::filesystem::file_time_type newest_time{};
    for (const std::string& name : names) {
        if (!name.ends_with(kFileExtension)) continue;
        const std::string path = directory + "/" + name;
        std::error_code failed;
        if (!std::filesystem::is_regular_file(path, failed) || failed) continue;
        const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, failed);
        if (failed) continue;
        if (newest.empty() || written > newest_time || (written == newest_time && path > newest)) {
            newest = path;
            newest_time = written;
        }
    }
    if (newest.empty() && why) *why = std::string("holds no replay (no file ending in ") + kFileExtension + ")";
    return newest;
}

// A refused file leaves usable false with Load's reason; an accepted one is played from its start,
// with no explosion image, for the lives left after its last frame.
Summary Summarize(const std::string& path) {
    Summary summary;
    std::optional<Replay> replay = Load(path, &summary.why);
    if (!replay) return summary;
    summary.usable = true;
    summary.about = replay->about;
    summary.end = replay->end;
    summary.frames = replay->frames;
    Playback playback(*replay, nullptr);
    bool over = false;
    while (!playback.finished()) playback.Step(over);
    summary.green_lives = playback.match().green->lives;
    summary.red_lives = playback.match().red->lives;
    return summary;
}

}  // namespace replay
