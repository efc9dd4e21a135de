// Reading map files: every content is a valid arena; only a file that cannot be opened fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

// Blocks compare and print by their three fields; found by argument lookup, so global.
bool operator==(const TBlock& a, const TBlock& b) {
    return a.x == b.x && a.y == b.y && a.frame == b.frame;
}

void PrintTo(const TBlock& b, std::ostream* os) {
    *os << "(" << b.x << ", " << b.y << ", frame " << b.frame << ")";
}

namespace {

std::vector<TBlock> load_blocks(const std::string& path) {
    TArena arena;
    std::string error;
    EXPECT_TRUE(arena.Load(path, &error)) << error;
    EXPECT_EQ(error, "");
    return arena.blocks;
}

// The two ways a map's bytes become an arena: read from a map file, and laid directly (a
// replay's map, the host's map in a network match). Every case runs both ways.
enum class Way { file, laid };
constexpr Way kWays[] = {Way::file, Way::laid};

std::string way_name(Way way) { return way == Way::file ? "read from a file" : "laid directly"; }

std::vector<TBlock> blocks_of(const std::string& bytes, Way way, const ScratchDir& dir) {
    if (way == Way::file) return load_blocks(dir.write("map.txt", bytes));
    TArena arena;
    arena.Lay(bytes);
    return arena.blocks;
}

// One map content and what the arena must hold: its block count and the blocks expected at
// chosen list positions.
struct MapCase {
    const char* name;
    std::string bytes;
    std::size_t count;
    std::vector<std::pair<std::size_t, TBlock>> expected;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const std::vector<MapCase>& map_cases() {
    static const std::vector<MapCase> cases = {
        {"EmptyFile", "", 0, {}},
        {"OnlyLineEnds", std::string("\n\r\n\r\r\n\0\n", 8), 0, {}},
        {"LastLineWithoutEnd", "1234", 4,
         {{0, {0, 0, 0}}, {1, {25, 0, 1}}, {2, {50, 0, 2}}, {3, {75, 0, 3}}}},
        {"NulAndCrInsideALineLeaveNoGap", std::string("1\r2\0" "3\r\n4", 8), 4,
         {{0, {0, 0, 0}}, {1, {25, 0, 1}}, {2, {50, 0, 2}}, {3, {75, 0, 3}}}},
        {"SevenGivesFrameSix", "7", 1, {{0, {0, 0, 6}}}},
        {"NonDigitsAndZeroArePassable", " 0a\t~", 5,
         {{0, {0, 0, -1}}, {1, {25, 0, -1}}, {2, {50, 0, -1}}, {3, {75, 0, -1}},
          {4, {100, 0, -1}}}},
        {"TwoByteUtf8CharacterIsTwoCells", "\xC3\xA9" "1", 3,
         {{0, {0, 0, -1}}, {1, {25, 0, -1}}, {2, {50, 0, 0}}}},
        // A 40-character first line runs on into row 1; the next line carries on from there.
        {"FortyCharacterFirstLine", repeat('2', 40) + "\n3", 41,
         {{31, {775, 0, 1}}, {32, {0, 25, 1}}, {39, {175, 25, 1}}, {40, {200, 25, 2}}}},
        {"FullScreenThenOneMore", repeat('4', 768) + "1", 769,
         {{767, {775, 575, 3}}, {768, {0, 600, 0}}}},
        {"LongLinesAcrossTheWholeMap", repeat('3', 1000) + "\n", 1000,
         {{999, {175, 775, 2}}}},
    };
    return cases;
}

class MapReaderTest : public ::testing::TestWithParam<MapCase> {
protected:
    ScratchDir dir;
};

TEST_P(MapReaderTest, GivesTheBlocksOfTheContent) {
    ASSERT_TRUE(dir.ok());
    const MapCase& c = GetParam();
    for (const Way way : kWays) {
        SCOPED_TRACE(way_name(way));
        const std::vector<TBlock> blocks = blocks_of(c.bytes, way, dir);
        ASSERT_EQ(blocks.size(), c.count);
        for (const auto& [index, block] : c.expected) {
            SCOPED_TRACE("block " + std::to_string(index));
            EXPECT_EQ(blocks[index], block);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, MapReaderTest, ::testing::ValuesIn(map_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// 24 rows of a pattern that uses every frame, joined by the given line end.
std::string sample_map(const std::string& line_end) {
    std::string out;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 32; ++col) out += static_cast<char>('1' + (row * 7 + col) % 5);
        out += line_end;
    }
    return out;
}

TEST(MapLineEnds, LfCrLfAndCrOnlyGiveTheSameArena) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Way way : kWays) {
        SCOPED_TRACE(way_name(way));
        const std::vector<TBlock> lf = blocks_of(sample_map("\n"), way, dir);
        ASSERT_EQ(lf.size(), 768u);
        EXPECT_EQ(lf.back(), (TBlock{775, 575, (23 * 7 + 31) % 5}));
        EXPECT_EQ(blocks_of(sample_map("\r\n"), way, dir), lf);
        EXPECT_EQ(blocks_of(sample_map("\r"), way, dir), lf);
        EXPECT_EQ(blocks_of(sample_map(""), way, dir), lf);
    }
}

TEST(MapCharacters, EveryByteButLineEndsIsOneCellWithItsFrame) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const Way way : kWays) {
        SCOPED_TRACE(way_name(way));
        const std::vector<TBlock> blocks = blocks_of(all, way, dir);
        ASSERT_EQ(blocks.size(), 253u);  // NUL, LF and CR are not cells
        std::size_t k = 0;
        for (int b = 0; b < 256; ++b) {
            if (b == 0 || b == '\n' || b == '\r') continue;
            SCOPED_TRACE("byte " + std::to_string(b));
            const int frame = (b >= '0' && b <= '9') ? b - '0' - 1 : -1;
            EXPECT_EQ(blocks[k], (TBlock{static_cast<int>(25 * (k % 32)), static_cast<int>(25 * (k / 32)), frame}));
            EXPECT_EQ(TArena::FrameFor(static_cast<unsigned char>(b)), frame);
            ++k;
        }
    }
}

// A byte order mark is three bytes of a map like any others: three cells of ground.
TEST(MapCharacters, AByteOrderMarkIsThreeCells) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Way way : kWays) {
        SCOPED_TRACE(way_name(way));
        EXPECT_EQ(blocks_of("\xEF\xBB\xBF" "1\n", way, dir),
                  (std::vector<TBlock>{{0, 0, -1}, {25, 0, -1}, {50, 0, -1}, {75, 0, 0}}));
    }
}

// The first solid block, which the tanks' probes always test, is the first "1" in the
// map's order, however the map was laid and whatever was laid before.
TEST(MapSolidBlocks, TheFirstSolidBlockIsTheFirstOneInTheMap) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    struct Case {
        const char* name;
        std::string bytes;
        int index;  // of the first solid block in the list, -1 for none
    };
    const Case cases[] = {
        {"none", "2340\n", -1},
        {"empty", "", -1},
        {"first", "1111", 0},
        {"after line ends", std::string("\r\n23\r\n\0" "41", 9), 3},
        {"in a row below the display", std::string(768, '2') + "31", 769},
    };
    for (const Way way : kWays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(way_name(way) + ": " + c.name);
            TArena arena;
            arena.Lay("1");  // replaced by what follows
            if (way == Way::file) {
                ASSERT_TRUE(arena.Load(dir.write("map.txt", c.bytes)));
            } else {
                arena.Lay(c.bytes);
            }
            const TBlock* first = arena.FirstSolidBlock();
            if (c.index < 0) {
                EXPECT_EQ(first, nullptr);
            } else {
                EXPECT_EQ(first, &arena.blocks.at(static_cast<std::size_t>(c.index)));
            }
        }
    }
}

// The load runs as an ordinary user: root may open a 0444 file for writing, so as root a
// loader that asked for write access would pass unseen.
TEST(MapReadOnly, AReadOnlyMapLoadsAndIsLeftUntouched) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(ordinary_user::open_to_everyone(dir.path()));
    const std::string content = sample_map("\n");
    const std::string path = dir.write("map1.txt", content);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    EXPECT_TRUE(ordinary_user::run([&]() -> std::string {
        TArena arena;
        std::string error;
        if (!arena.Load(path, &error)) return "the read-only map did not load: " + error;
        if (arena.blocks.size() != 768) return std::to_string(arena.blocks.size()) + " blocks, not 768";
        return "";
    }));

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

// No one, root included, may open a running program for writing: a loader that asked for
// write access fails here with ETXTBSY.
TEST(MapReadOnly, AFileThatCannotBeOpenedForWritingStillLoads) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string program = dir.file("busy");
    std::filesystem::copy_file("/bin/sleep", program);
    // The child's end of the pipe closes on exec: end of file says the copy runs; an errno
    // says the exec failed.
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(program.c_str(), "busy", "60", static_cast<char*>(nullptr));
        const int exec_error = errno;
        const ssize_t written = ::write(started[1], &exec_error, sizeof exec_error);
        (void)written;
        ::_exit(127);
    }
    ::close(started[1]);
    int exec_error = 0;
    ssize_t got;
    do {
        got = ::read(started[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    ::close(started[0]);

    const int fd = got == 0 ? ::open(program.c_str(), O_RDWR) : -1;
    const int open_error = errno;
    std::ifstream in(program, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::size_t cells = 0;
    for (const char c : bytes) cells += (c != '\0' && c != '\n' && c != '\r') ? 1 : 0;
    const std::vector<TBlock> blocks = load_blocks(program);

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(got, 0) << "the copy did not start: " << std::strerror(exec_error);
    ASSERT_LT(fd, 0) << "the running copy could still be opened for writing";
    ASSERT_EQ(open_error, ETXTBSY);
    EXPECT_EQ(blocks.size(), cells);
}

// Files that cannot be opened: the load fails, leaves no blocks, and the message names the
// file with its full path and the reason.
struct OpenFailureCase {
    const char* name;
    const char* map_name;
    const char* reason;
};

class MapOpenFailureTest : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(MapOpenFailureTest, GivesNoBlocksAndAClearMessage) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("map1.txt", "1111");
    std::filesystem::create_directory(dir.file("map2.txt"));
    WorkingDir here(dir.path());

    const OpenFailureCase& c = GetParam();
    TArena arena;
    arena.blocks.push_back(TBlock{5, 5, 0});  // a reload starts from nothing
    std::string error;
    EXPECT_FALSE(arena.Load(c.map_name, &error));
    EXPECT_TRUE(arena.blocks.empty());
    EXPECT_NE(error.find(dir.file(c.map_name)), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapOpenFailureTest,
    ::testing::Values(OpenFailureCase{"Missing", "map3.txt", "No such file or directory"},
                      OpenFailureCase{"Directory", "map2.txt", "Is a directory"},
                      OpenFailureCase{"NameDiffersInCase", "Map1.txt", "No such file or directory"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MapOpenFailure, AnUnreadableFileFailsForAnOrdinaryUser) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(ordinary_user::open_to_everyone(dir.path()));
    const std::string path = dir.write("map1.txt", "1111");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Its neighbour loads: the directory itself is open to the user.
    const std::string neighbour = dir.write("map2.txt", "2222");
    EXPECT_TRUE(ordinary_user::run([&]() -> std::string {
        TArena arena;
        std::string error;
        if (!arena.Load(neighbour, &error)) return "the readable neighbour did not load: " + error;
        if (arena.Load(path, &error)) return "a file without read permission loaded";
        if (!arena.blocks.empty()) return "the failed load left blocks";
        if (error.find(path) == std::string::npos || error.find("Permission denied") == std::string::npos) {
            return "the message does not name the file and the reason: " + error;
        }
        return "";
    }));
}

}  // namespace
