// Where replays are kept: the data home by the XDG rules, automatic saves named by date and
// time and rotated without touching anything else, and files written whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless_control.h"
#include "platform/storage.h"
#include "replay/replay.h"
#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names = platform::list_directory(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplayStore, TheBaseDirectoriesFollowTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* below_home;
        std::string want;
    };
    const Case cases[] = {
        {"/data/me", "/home/me", ".local/share", "/data/me"},
        {nullptr, "/home/me", ".local/share", "/home/me/.local/share"},
        {"", "/home/me", ".local/share", "/home/me/.local/share"},      // empty counts as unset
        {"data", "/home/me", ".local/share", "/home/me/.local/share"},  // so does a relative path
        {nullptr, "/home/me/", ".local/share", "/home/me/.local/share"},
        {nullptr, "/", ".local/share", "/.local/share"},
        {nullptr, "relative", ".local/share", ""},
        {nullptr, nullptr, ".local/share", ""},
        {"/data/me", nullptr, ".local/share", "/data/me"},
        {nullptr, "/home/me", ".config", "/home/me/.config"},
        {"conf", "/home/me", ".config", "/home/me/.config"},
        {"/etc/me", "/home/me", ".config", "/etc/me"},
        {nullptr, "", ".config", ""},
        {nullptr, "/home/me", ".local/state", "/home/me/.local/state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)") + " " +
                     c.below_home);
        EXPECT_EQ(platform::base_directory_from(c.xdg, c.home, c.below_home), c.want);
    }
}

TEST(ReplayStore, AutomaticSavesAreNamedByDateAndTime) {
    const platform::LocalTime when{2026, 12, 3, 9, 4, 5};
    EXPECT_EQ(replay::AutomaticSaveName(when), "2026-12-03_09-04-05.brakmoor-replay");
    EXPECT_EQ(replay::AutomaticSaveName(when, 2), "2026-12-03_09-04-05_2.brakmoor-replay");
    EXPECT_EQ(replay::AutomaticSaveName(when, 12), "2026-12-03_09-04-05_12.brakmoor-replay");
}

// Saves of the same second never replace each other, and once there are more than 50 only
// the newest 50 stay, whatever order their names sort in as plain text. Files the player
// put there, and names that merely look alike, are never touched.
TEST(ReplayStore, RotationKeepsTheNewestFiftyAndNothingElseIsTouched) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string dir = scratch.path() + "/data/brakmoor/replays";  // made by the first save
    std::string why;

    // 55 saves: the first eleven within one second (_2 .. _11), then one a day.
    std::vector<std::string> saved;
    for (int i = 0; i < 55; ++i) {
        const platform::LocalTime when = i < 11 ? platform::LocalTime{2026, 1, 1, 0, 0, 0}
                                                : platform::LocalTime{2026, 2 + (i - 11) / 28, 1 + (i - 11) % 28, 8, 0, 0};
        const std::string path = replay::SaveAutomatic(dir, Bytes("save " + std::to_string(i)), when, &why);
        ASSERT_FALSE(path.empty()) << why;
        saved.push_back(path);
        if (i == 0) {
            for (const char* other : {"notes.txt", "my match.brakmoor-replay", "2026-01-01_00-00-00.brakmoor-replay.bak",
                                      "2026-01-01_00-00-00_1.brakmoor-replay", "2026-1-01_00-00-00.brakmoor-replay"}) {
                std::ofstream(dir + "/" + other) << "mine";
            }
        }
    }
    EXPECT_EQ(saved[1], dir + "/2026-01-01_00-00-00_2.brakmoor-replay");
    EXPECT_EQ(saved[10], dir + "/2026-01-01_00-00-00_11.brakmoor-replay");
    // The oldest five went: the plain one of that second and _2 to _5.
    for (int i = 0; i < 55; ++i) {
        SCOPED_TRACE(saved[i]);
        if (i < 5) {
            EXPECT_FALSE(std::filesystem::exists(saved[i]));
        } else {
            EXPECT_EQ(Content(saved[i]), "save " + std::to_string(i));
        }
    }
    for (const char* other : {"notes.txt", "my match.brakmoor-replay", "2026-01-01_00-00-00.brakmoor-replay.bak",
                              "2026-01-01_00-00-00_1.brakmoor-replay", "2026-1-01_00-00-00.brakmoor-replay"}) {
        EXPECT_EQ(Content(dir + "/" + other), "mine") << other;
    }
    EXPECT_EQ(Names(dir).size(), 50u + 5u) << "a temporary file was left behind";
}

// Sets the file time of `path` to `seconds` after 1970.
bool SetFileTime(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Saves named later than now (a clock once set ahead, a change of time zone) are as old as
// their files say: the new save always stays, and the oldest file goes, whatever its name.
// A folder or a link named like a save is neither counted nor touched, and the player's own
// file behind the link stays.
TEST(ReplayStore, RotationGoesByTheFilesTimesAndKeepsTheNewSave) {
    constexpr std::int64_t kDay = 24 * 60 * 60;
    constexpr std::int64_t k2025 = 1735689600;  // 2025-01-01 00:00:00 UTC
    constexpr std::int64_t k2099 = 4070908800;  // 2099-01-01 00:00:00 UTC
    const platform::LocalTime now{2026, 1, 1, 12, 0, 0};
    struct Case {
        const char* name;
        std::int64_t first_time;  // of the save named first; each later name is a day older
    };
    for (const Case& c : {Case{"future names, files of the past", k2025}, Case{"future names and files", k2099}}) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        ASSERT_TRUE(scratch.ok());
        const std::string dir = scratch.path();
        std::vector<std::string> future;
        for (int i = 0; i < 50; ++i) {
            future.push_back(dir + "/" + replay::AutomaticSaveName({2030, 1, 1 + i % 28, i / 28, 0, 0}));
            std::ofstream(future.back()) << "future " << i;
            ASSERT_TRUE(SetFileTime(future.back(), c.first_time - i * kDay));
        }
        ASSERT_EQ(::mkdir((dir + "/2020-01-01_00-00-00.brakmoor-replay").c_str(), 0755), 0);
        std::ofstream(dir + "/mine.txt") << "mine";
        ASSERT_EQ(::symlink("mine.txt", (dir + "/2020-01-02_00-00-00.brakmoor-replay").c_str()), 0);
        ASSERT_TRUE(SetFileTime(dir + "/2020-01-02_00-00-00.brakmoor-replay", 0));

        std::string why;
        const std::string saved = replay::SaveAutomatic(dir, Bytes("new"), now, &why);
        ASSERT_EQ(saved, dir + "/2026-01-01_12-00-00.brakmoor-replay") << why;
        EXPECT_EQ(Content(saved), "new");
        // The 50th future save has the oldest file: it alone went.
        for (int i = 0; i < 50; ++i) EXPECT_EQ(std::filesystem::exists(future[i]), i != 49) << future[i];
        EXPECT_TRUE(std::filesystem::is_directory(dir + "/2020-01-01_00-00-00.brakmoor-replay"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/2020-01-02_00-00-00.brakmoor-replay"));
        EXPECT_EQ(Content(dir + "/mine.txt"), "mine");

        // The next save keeps itself and the one before it. Files from the clock's future
        // were made before it was set right, so before the save made now.
        const std::string next = replay::SaveAutomatic(dir, Bytes("next"), {2026, 1, 1, 12, 0, 1}, &why);
        ASSERT_FALSE(next.empty()) << why;
        EXPECT_EQ(Content(next), "next");
        EXPECT_EQ(Content(saved), "new");
        EXPECT_FALSE(std::filesystem::exists(future[48]));
        EXPECT_EQ(Names(dir).size(), 50u + 3u);
        EXPECT_TRUE(platform::headless::warnings().empty());
    }
}

// The id of a process that has ended and been reaped, as a killed game's is; -1 when none
// could be made.
pid_t GoneProcess() {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    if (gone < 0 || ::waitpid(gone, nullptr, 0) != gone) return -1;
    return gone;
}

// A game killed while writing leaves its temporary file; the next automatic save removes
// it, but not one of a game still running.
TEST(ReplayStore, TemporaryFilesOfKilledGamesAreRemoved) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    const pid_t gone = GoneProcess();
    ASSERT_GT(gone, 0);
    const std::string dead = ".brakmoor-" + std::to_string(gone) + "-0.tmp";
    const std::string alive = ".brakmoor-" + std::to_string(::getpid()) + "-7.tmp";
    for (const std::string& name : {dead, alive, std::string(".brakmoor-notes.tmp"), std::string("brakmoor-1-0.tmp")}) {
        std::ofstream(scratch.file(name)) << "half";
    }
    std::string why;
    ASSERT_FALSE(replay::SaveAutomatic(scratch.path(), Bytes("whole"), {2026, 1, 1, 0, 0, 0}, &why).empty()) << why;
    EXPECT_EQ(Names(scratch.path()), (std::vector<std::string>{".brakmoor-" + std::to_string(::getpid()) + "-7.tmp",
                                                               ".brakmoor-notes.tmp",
                                                               "2026-01-01_00-00-00.brakmoor-replay",
                                                               "brakmoor-1-0.tmp"}));
}

// The same holds beside a file of the player's choosing (--record), wherever it is: the
// next save there removes what a killed one left, and a folder of that name stays.
TEST(ReplayStore, TemporaryFilesOfKilledGamesBesideAChosenFileAreRemoved) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    const pid_t gone = GoneProcess();
    ASSERT_GT(gone, 0);
    const std::string dead = ".brakmoor-" + std::to_string(gone) + "-3.tmp";
    const std::string folder = ".brakmoor-" + std::to_string(gone) + "-4.tmp";
    std::ofstream(scratch.file(dead)) << "half";
    ASSERT_EQ(::mkdir(scratch.file(folder).c_str(), 0755), 0);
    std::string why;
    ASSERT_TRUE(replay::SaveAs(scratch.file("mine.brakmoor-replay"), Bytes("whole"), &why)) << why;
    EXPECT_EQ(Names(scratch.path()), (std::vector<std::string>{folder, "mine.brakmoor-replay"}));
}

TEST(ReplayStore, AFileIsReplacedOnlyWhenAllOfItIsWritten) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string path = scratch.path() + "/match.brakmoor-replay";
    std::string why;
    ASSERT_TRUE(replay::SaveAs(path, Bytes("first"), &why)) << why;
    ASSERT_TRUE(replay::SaveAs(path, Bytes("second"), &why)) << why;
    EXPECT_EQ(Content(path), "second");
    // Open to the ordinary user who writes below.
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);

    // A disk that fills up halfway: the file keeps what it held, no temporary file stays.
    EXPECT_TRUE(ordinary_user::run([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "setrlimit failed";
        std::string reason;
        if (replay::SaveAs(path, std::vector<std::uint8_t>(5000, 'x'), &reason)) return "a too-large write succeeded";
        if (reason != "File too large") return "the reason was: " + reason;
        return "";
    }));
    EXPECT_EQ(Content(path), "second");
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"match.brakmoor-replay"});

    // A directory the player cannot write to: refused with the reason, the file as it was.
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0555), 0);
    EXPECT_TRUE(ordinary_user::run([&]() -> std::string {
        std::string reason;
        if (replay::SaveAs(path, Bytes("third"), &reason)) return "wrote into a read-only directory";
        if (reason != "Permission denied") return "the reason was: " + reason;
        if (!replay::SaveAutomatic(scratch.path() + "/data", Bytes("x"), {2026, 1, 1, 0, 0, 0}, &reason).empty()) {
            return "made a directory in a read-only one";
        }
        if (reason != "Permission denied") return "the automatic save's reason was: " + reason;
        return "";
    }));
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    EXPECT_EQ(Content(path), "second");

    // A directory that is not there.
    EXPECT_FALSE(replay::SaveAs(scratch.path() + "/no/such/dir/match.brakmoor-replay", Bytes("x"), &why));
    EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
