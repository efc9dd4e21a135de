// Where replays are kept: the data home by the XDG rules, automatic saves named by date and
// time and rotated without touching anything else, and files written whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(ReplayStore, TheDataHomeFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string want;
    };
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me"},
        {nullptr, "/home/me", "/home/me/.local/share"},
        {"", "/home/me", "/home/me/.local/share"},         // empty counts as unset
        {"data", "/home/me", "/home/me/.local/share"},     // so does a relative path
        {nullptr, "/home/me/", "/home/me/.local/share"},
        {nullptr, "/", "/.local/share"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
        {"/data/me", nullptr, "/data/me"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(platform::data_home_from(c.xdg, c.home), c.want);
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

// A game killed while writing leaves its temporary file; the next automatic save removes
// it, but not one of a game still running.
TEST(ReplayStore, TemporaryFilesOfKilledGamesAreRemoved) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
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
