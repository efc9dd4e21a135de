// The record a desync leaves: where it goes, and that it holds every key of both sides and
// the map, enough to play the match again to the frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace std::string_literals;

#include "flow/net_screens.h"
#include "net_match.h"
#include "netplay/net_state.h"
#include "support/scratch_dir.h"

namespace {

using namespace net_test;

TEST(DesyncRecord, HoldsBothSidesKeysAndTheMapUnderTheStateDirectory) {
    FreshProcess();
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(::setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1), 0);
    const std::string map = "1111\n2 2\r\n\0x"s;
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(map);
    netplay::MatchGame game(TMatch::Create(arena, nullptr), 0);
    netplay::Session session(game, 1, 0, netplay::MatchGame::HeldBits());
    // Red (this side) pressed 5, 12, 0; green's three frames came as 4, 1, 15.
    session.TakeRemote(0, {4, 1, 15}, 0);
    for (const int bits : {5, 12, 0}) session.Advance(static_cast<std::uint8_t>(bits));

    const std::string path = net_screens::write_desync_record(
        {"9.9", false, 2, -5, 30, map, &session});
    ASSERT_EQ(path.rfind(dir.path() + "/state/brakmoor/desync-", 0), 0u) << path;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string expected = "brakmoor network match record\n"
                                 "version 9.9\n"
                                 "this side red\n"
                                 "arena 2\n"
                                 "start clock -5\n"
                                 "desync frame 30\n"
                                 "green 41f\n"
                                 "red 5c0\n"
                                 "map bytes 12\n" +
                                 map;
    EXPECT_EQ(text, expected);
    ::unsetenv("XDG_STATE_HOME");
}

// Two desyncs at the same frame of one process make two records, each readable by the
// user alone: a record never replaces a file already there (nor follows a link planted in
// /tmp, where the record goes when the state directory cannot be made).
TEST(DesyncRecord, IsANewFileOfTheUsersOwnEveryTime) {
    FreshProcess();
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(::setenv("XDG_STATE_HOME", dir.path().c_str(), 1), 0);
    const std::string map = "1111\n";
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(map);
    netplay::MatchGame game(TMatch::Create(arena, nullptr), 0);
    netplay::Session session(game, 0, 0, netplay::MatchGame::HeldBits());
    session.Advance(3);
    const netplay::DesyncRecord record{"9.9", true, 1, 0, 7, map, &session};
    const std::string first = net_screens::write_desync_record(record);
    const std::string second = net_screens::write_desync_record(record);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        EXPECT_EQ(st.st_mode & 0077, 0u) << path;
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text.rfind("brakmoor network match record\nversion 9.9\nthis side green\n", 0), 0u) << text;
    }
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
