// What a player's folders may hold where the game keeps its replays: a loop of links, a
// parent the player may not enter, a file where a folder should be, a path longer than the
// system takes, a read-only or a full disk. The real storage functions never throw on any of
// them, the automatic save fails with a reason that says what is wrong, and the file the
// player chose with --record is still written.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/storage.h"
#include "replay/replay.h"
#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

namespace {

// Who runs the save: root, an ordinary user (root enters any folder whatever its mode), or
// root with a small file system of its own mounted where the replays go.
enum class Runner { root, ordinary, own_mount };

struct FolderCase {
    const char* name;
    Runner runner;
    // Arranges the folders below `scratch` (as root) and returns the replays' directory.
    std::function<std::string(const std::string& scratch)> arrange;
    std::string reason;  // what the reason for the failed save must say
    // For Runner::own_mount: where, relative to the scratch directory, and with which
    // options the file system is mounted.
    const char* mount_at = "";
    unsigned long mount_flags = 0;
    const char* mount_options = "";
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kSkipped = "skipped: ";

// Runs `check` in a child process as `runner` says and returns "" when it held, what went
// wrong otherwise, or kSkipped and why when this machine cannot make the mount.
std::string RunAs(const FolderCase& c, const std::string& scratch, const std::function<std::string()>& check) {
    const auto prepare = [&]() -> std::string {
        if (c.runner == Runner::ordinary) return ordinary_user::become_ordinary();
        if (c.runner == Runner::own_mount) {
            const std::string target = scratch + "/" + c.mount_at;
            // The mount lives in this process's own namespace and goes with it.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", target.c_str(), "tmpfs", c.mount_flags, c.mount_options) != 0) {
                return std::string(kSkipped) + "cannot mount a file system of the test's own: " + std::strerror(errno);
            }
        }
        return "";
    };
    return ordinary_user::in_child(prepare, check);
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names = platform::list_directory(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A path of `parts` folders of 100 characters each below `top`.
std::string Deep(const std::string& top, int parts) {
    std::string path = top;
    for (int i = 0; i < parts; ++i) path += "/" + std::string(100, static_cast<char>('a' + i % 26));
    return path;
}

const std::vector<FolderCase>& Cases() {
    static const std::vector<FolderCase> cases = {
        {"a loop of links where the replays go", Runner::root,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data/brakmoor");
             std::filesystem::create_symlink("replays", s + "/data/brakmoor/replays");
             return s + "/data/brakmoor/replays";
         },
         "Too many levels of symbolic links"},
        {"a loop of links above", Runner::root,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data");
             std::filesystem::create_symlink("brakmoor", s + "/data/brakmoor");
             return s + "/data/brakmoor/replays";
         },
         "/data/brakmoor\": Too many levels of symbolic links"},
        {"a parent the player may not enter", Runner::ordinary,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/home/.local");
             ::chmod((s + "/home").c_str(), 0777);
             ::chmod((s + "/home/.local").c_str(), 0);
             return s + "/home/.local/share/brakmoor/replays";
         },
         "/home/.local/share\": Permission denied"},
        {"a file where a parent should be", Runner::root,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data");
             std::ofstream(s + "/data/brakmoor") << "mine";
             return s + "/data/brakmoor/replays";
         },
         "/data/brakmoor\": it is not a directory"},
        {"a file where the replays go", Runner::root,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data/brakmoor");
             std::ofstream(s + "/data/brakmoor/replays") << "mine";
             return s + "/data/brakmoor/replays";
         },
         "it is not a directory"},
        {"a path longer than the system takes", Runner::root,
         [](const std::string& s) { return Deep(s, 45) + "/brakmoor/replays"; }, "File name too long"},
        {"a name longer than the system takes", Runner::root,
         [](const std::string& s) { return s + "/" + std::string(300, 'n') + "/brakmoor/replays"; },
         "File name too long"},
        {"a read-only folder", Runner::ordinary,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data/brakmoor/replays");
             ::chmod((s + "/data/brakmoor/replays").c_str(), 0555);
             return s + "/data/brakmoor/replays";
         },
         "Permission denied"},
        {"a read-only file system", Runner::own_mount,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data");
             return s + "/data/brakmoor/replays";
         },
         "/data/brakmoor\": Read-only file system", "data", MS_RDONLY, "size=64k"},
        {"a full disk", Runner::own_mount,
         [](const std::string& s) {
             std::filesystem::create_directories(s + "/data");
             return s + "/data";
         },
         "No space left on device", "data", 0, "size=16k"},
    };
    return cases;
}

class ReplayFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ReplayFolders, NothingThrowsTheSaveSaysWhyAndTheChosenFileIsWritten) {
    const FolderCase& c = GetParam();
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(ordinary_user::open_to_everyone(scratch.path()));
    const std::string dir = c.arrange(scratch.path());
    // Where the player's --record file goes: a folder every user may write to.
    const std::string chosen = scratch.path() + "/mine/match.brakmoor-replay";
    std::filesystem::create_directories(scratch.path() + "/mine");
    ::chmod((scratch.path() + "/mine").c_str(), 0777);
    // Larger than the small disk.
    const std::vector<std::uint8_t> bytes(64 * 1024, 'r');

    const std::string outcome = RunAs(c, scratch.path(), [&]() -> std::string {
        std::string why;
        const std::string saved = replay::SaveAutomatic(dir, bytes, {2026, 1, 1, 0, 0, 0}, &why);
        if (!saved.empty()) return "the automatic save was made: " + saved;
        if (why.find(c.reason) == std::string::npos) return "the reason was: " + why;
        // A save that failed halfway leaves nothing of its own behind.
        if (c.runner == Runner::own_mount) {
            for (const std::string& name : Names(dir)) {
                if (name.ends_with(".tmp")) return "a temporary file was left: " + name;
            }
        }
        if (!replay::SaveAs(chosen, bytes, &why)) return "the chosen file was not written: " + why;
        return "";
    });
    if (outcome.starts_with(kSkipped)) GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "");
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(chosen, error), bytes.size()) << error.message();
}

INSTANTIATE_TEST_SUITE_P(Folders, ReplayFolders, ::testing::ValuesIn(Cases()), [](const auto& test) {
    std::string name;
    for (const char ch : std::string(test.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    }
    return name;
});

}  // namespace
