// The embedded-file registry, "proto::name" paths and read streams.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/ordinary_user.h"
#include "test_png.h"

namespace {

using platform::open_file_stream;
using platform::read_text_line;
using platform::register_embedded_file;
using platform::stream_at_end;
using platform::StreamRef;

// The two contents differ in bytes and length, so whichever one a name reads back shows which
// registration stood.
const std::uint8_t kAlpha[] = {'a', 'l', 'p', 'h', 'a', '-', 'b', 'y', 't', 'e'};
const std::uint8_t kOther[] = {'o', 't', 'h', 'e', 'r'};

// Reads three bytes at a time until read returns 0, so the ten-byte "alpha-byte" takes reads of 3,
// 3, 3 and 1 bytes and then an empty one, and a short final read must still be appended.
std::string read_all(const StreamRef& stream) {
    std::string out;
    char chunk[3];
    std::size_t got;
    while ((got = stream->read(chunk, sizeof chunk)) > 0) out.append(chunk, got);
    return out;
}

// Registration returns 1 when the name is taken and 0 when it is refused; the duplicate returns 0
// and the stream still reads kAlpha, so a second registration never replaces the first.
TEST(Registry, FirstRegistrationOfANameStands) {
    EXPECT_EQ(register_embedded_file("files_test/first.bin", kAlpha, sizeof kAlpha), 1);
    EXPECT_EQ(register_embedded_file("files_test/first.bin", kOther, sizeof kOther), 0);
    StreamRef stream = open_file_stream("incbin::files_test/first.bin", true, false);
    ASSERT_TRUE(stream);
    EXPECT_EQ(read_all(stream), "alpha-byte");
    // Another case of the name is another name.
    EXPECT_EQ(register_embedded_file("files_test/FIRST.bin", kOther, sizeof kOther), 1);
}

// A null name, a negative size, or null data with a nonzero size is each refused with 0.
TEST(Registry, RefusesBrokenArguments) {
    EXPECT_EQ(register_embedded_file(nullptr, kAlpha, sizeof kAlpha), 0);
    EXPECT_EQ(register_embedded_file("files_test/negative", kAlpha, -1), 0);
    EXPECT_EQ(register_embedded_file("files_test/null-data", nullptr, 4), 0);
    // None of them took the name.
    EXPECT_EQ(register_embedded_file("files_test/negative", kAlpha, 2), 1);
}

// Unlike null data with size 4, null data with size 0 is accepted: the stream is at its end before
// any read and a line read gives the empty string.
TEST(Registry, EmptyFileIsAtItsEndAtOnce) {
    ASSERT_EQ(register_embedded_file("files_test/empty", nullptr, 0), 1);
    StreamRef stream = open_file_stream("incbin::files_test/empty", true, false);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream_at_end(stream));
    EXPECT_EQ(read_text_line(stream), "");
}

// One open_file_stream path and whether it should give a stream.
struct PathCase {
    const char* path;
    bool opens;
};

class EmbeddedPaths : public testing::TestWithParam<PathCase> {
protected:
    // Registered once for the whole suite; the second name holds "::" itself, for the case that
    // shows only the first separator splits protocol from name.
    static void SetUpTestSuite() {
        register_embedded_file("paths/red.png", kAlpha, sizeof kAlpha);
        register_embedded_file("paths/a::b", kOther, sizeof kOther);
    }
};

// The protocol matches in any case but the name must match byte for byte, trailing space included;
// every failed open must fill the reason, which is also printed when the expectation fails.
TEST_P(EmbeddedPaths, ProtocolIgnoresCaseNameDoesNot) {
    std::string why;
    StreamRef stream = open_file_stream(GetParam().path, true, false, &why);
    EXPECT_EQ(static_cast<bool>(stream), GetParam().opens) << why;
    if (!stream) {
        EXPECT_FALSE(why.empty());
    }
}

// Failures cover a wrong-case name, a trailing space, an empty name, a misspelled or foreign
// protocol, an empty protocol and a single colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedPaths,
    testing::Values(PathCase{"incbin::paths/red.png", true},
                    PathCase{"INCBIN::paths/red.png", true},
                    PathCase{"InCbIn::paths/red.png", true},
                    PathCase{"incbin::paths/Red.png", false},
                    PathCase{"incbin::paths/red.png ", false},
                    PathCase{"incbin::", false},
                    PathCase{"incbim::paths/red.png", false},
                    PathCase{"zip::paths/red.png", false},
                    PathCase{"::paths/red.png", false},
                    // Only the first "::" separates: the rest belongs to the name.
                    PathCase{"incbin::paths/a::b", true},
                    PathCase{"incbin:paths/red.png", false}));

// Ten bytes read six at a time: the first read gives 6 ("alpha-"), the second only the 4 left
// ("byte"), and at-end turns true only once the last byte is read, staying true after a read that
// returns 0.
TEST(EmbeddedStream, ReadsPastTheEndGiveWhatRemainsThenNothing) {
    register_embedded_file("files_test/ten", kAlpha, sizeof kAlpha);
    StreamRef stream = open_file_stream("incbin::files_test/ten", true, false);
    ASSERT_TRUE(stream);
    char buffer[16] = {};
    EXPECT_EQ(stream->read(buffer, 6), 6u);
    EXPECT_FALSE(stream_at_end(stream));
    EXPECT_EQ(stream->read(buffer, 6), 4u);
    EXPECT_EQ(std::string(buffer, 4), "byte");
    EXPECT_TRUE(stream_at_end(stream));
    EXPECT_EQ(stream->read(buffer, 6), 0u);
    EXPECT_TRUE(stream_at_end(stream));
}

// Any open that asks for write access on an embedded name fails, with or without read access, and
// the reason is filled; a disk file opened the same way still opens (see DiskStream below).
TEST(EmbeddedStream, WriteAccessGivesNoStream) {
    register_embedded_file("files_test/ro", kAlpha, sizeof kAlpha);
    std::string why;
    EXPECT_FALSE(open_file_stream("incbin::files_test/ro", true, true, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(open_file_stream("incbin::files_test/ro", false, true));
}

// The file lies in the working directory under the very name after "incbin::", yet only the plain
// path opens it. The old working directory is restored before any assertion, so a failing ASSERT
// cannot leave the process in the scratch directory.
TEST(EmbeddedStream, UnregisteredNameNeverFallsBackToTheFileSystem) {
    testpng::ScratchDir dir;
    dir.write("lying_here.png", "bytes on disk");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const StreamRef embedded = open_file_stream("incbin::lying_here.png", true, false);
    const StreamRef on_disk = open_file_stream("lying_here.png", true, false);
    std::filesystem::current_path(before);
    EXPECT_FALSE(embedded);
    ASSERT_TRUE(on_disk);
    EXPECT_EQ(read_all(on_disk), "bytes on disk");
}

// The read-only open runs as an ordinary user: root may open a 0444 file for writing. The
// rest runs as root, who could create or truncate if the open asked to.
TEST(DiskStream, OpensReadOnlyAndNeverCreatesOrTruncates) {
    // The scratch directory is opened to everyone so the ordinary user can reach the file, which
    // is then made read-only for all.
    testpng::ScratchDir dir;
    ASSERT_TRUE(ordinary_user::open_to_everyone(dir.path()));
    const std::string map = dir.write("map.txt", "1234\n");
    ASSERT_EQ(::chmod(map.c_str(), 0444), 0);
    // Writable asked for, as the original map reader did: a read-only map still opens.
    EXPECT_TRUE(ordinary_user::run([&]() -> std::string {
        std::string why;
        StreamRef stream = open_file_stream(map, true, true, &why);
        if (!stream) return "the read-only map did not open: " + why;
        const std::string line = read_text_line(stream);
        return line == "1234" ? "" : "read \"" + line + "\"";
    }));
    // As root the same open with write requested reads the line; after the stream is released the
    // file still holds its five bytes, "1234\n", so nothing was truncated.
    StreamRef stream = open_file_stream(map, true, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(read_text_line(stream), "1234");
    stream.reset();
    EXPECT_EQ(std::filesystem::file_size(map), 5u);

    std::string why;
    // A missing file with write requested is not created, and the reason is the system's text for
    // ENOENT.
    const std::string missing = dir.path() + "/missing.txt";
    EXPECT_FALSE(open_file_stream(missing, true, true, &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// A directory fails with the system's text for EISDIR.
TEST(DiskStream, DirectoryFailsWithItsReason) {
    testpng::ScratchDir dir;
    std::string why;
    EXPECT_FALSE(open_file_stream(dir.path(), true, false, &why));
    EXPECT_EQ(why, "Is a directory");
}

// A FIFO in a map's place has no writer: opening it must not wait for one.
TEST(DiskStream, FifoOpensWithoutWaitingAndHoldsNothing) {
    // With no writer, the FIFO is at its end at once and gives an empty line; an open that blocked
    // would hang this test.
    testpng::ScratchDir dir;
    const std::string fifo = dir.path() + "/map1.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    StreamRef stream = open_file_stream(fifo, true, false);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream_at_end(stream));
    EXPECT_EQ(read_text_line(stream), "");
}

TEST(DiskStream, EmptyFileIsAtItsEndAtOnce) {
    testpng::ScratchDir dir;
    StreamRef stream = open_file_stream(dir.write("empty.txt", ""), true, false);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream_at_end(stream));
}

// A single unterminated line of 200000 '1's is cut to 1000 bytes after opening. The loop stops at
// ten lines, so a stream that kept returning empty lines cannot run forever; the stream must end
// in fewer than ten lines and deliver no more than the length it opened with.
TEST(DiskStream, FileThatShrinksAfterOpeningStillEnds) {
    testpng::ScratchDir dir;
    const std::string path = dir.write("shrinks.txt", std::string(200000, '1'));
    StreamRef stream = open_file_stream(path, true, false);
    ASSERT_TRUE(stream);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    std::size_t total = 0;
    int lines = 0;
    while (!stream_at_end(stream) && lines < 10) {
        total += read_text_line(stream).size();
        ++lines;
    }
    EXPECT_TRUE(stream_at_end(stream));
    EXPECT_LE(total, 200000u);
    EXPECT_LT(lines, 10);
}

// Opened on "12\n34", five bytes; "56\n78" appended afterwards never arrives, so the stream ends
// after "12" and "34".
TEST(DiskStream, OnlyTheLengthAtOpeningIsDelivered) {
    testpng::ScratchDir dir;
    const std::string path = dir.write("grows.txt", "12\n34");
    StreamRef stream = open_file_stream(path, true, false);
    ASSERT_TRUE(stream);
    std::ofstream(path, std::ios::app) << "56\n78";
    std::string all;
    while (!stream_at_end(stream)) all += read_text_line(stream) + "|";
    EXPECT_EQ(all, "12|34|");
}

// Bytes fed to both an embedded and a disk stream, and the lines read_text_line must give for
// them.
struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // read_text_line until stream_at_end
};

// LF, CRLF and NUL each end a line; a lone CR is dropped rather than ending one, so "12\r34\r" is
// the single line "1234"; a last line without a terminator still counts; bytes above 127 pass
// through. In only_terminators, "\r\n", "\0" and "\n" give three empty lines.
std::vector<LineCase> line_cases() {
    return {
        {"lf", "12\n34\n", {"12", "34"}},
        {"crlf", "12\r\n34\r\n", {"12", "34"}},
        {"cr_only", "12\r34\r", {"1234"}},
        {"no_final_end", "12\n34", {"12", "34"}},
        {"nul_ends_a_line", std::string("12\0" "34", 5), {"12", "34"}},
        {"cr_inside_a_line", "1\r2\r\n", {"12"}},
        {"empty_lines", "\n\n1\n\n", {"", "", "1", ""}},
        {"only_terminators", std::string("\r\n\0\n", 4), {"", "", ""}},
        {"high_bytes_kept", "\xc3\xa9\n", {"\xc3\xa9"}},
    };
}

// Capped at 1000 lines so a stream that never reports its end fails the comparison instead of
// looping forever.
std::vector<std::string> lines_of(const StreamRef& stream) {
    std::vector<std::string> lines;
    while (!stream_at_end(stream) && lines.size() < 1000) lines.push_back(read_text_line(stream));
    return lines;
}

TEST(ReadTextLine, SameLinesFromEmbeddedAndDiskStreams) {
    testpng::ScratchDir dir;
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("lines/") + c.name;
        // The size comes from the string, not from a terminator, so cases holding NUL bytes
        // register whole.
        register_embedded_file(name.c_str(), reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                               static_cast<int>(c.bytes.size()));
        const StreamRef embedded = open_file_stream("incbin::" + name, true, false);
        const StreamRef disk = open_file_stream(dir.write(c.name, c.bytes), true, false);
        ASSERT_TRUE(embedded);
        ASSERT_TRUE(disk);
        EXPECT_EQ(lines_of(embedded), c.lines);
        EXPECT_EQ(lines_of(disk), c.lines);
    }
}

// Five lines of 40000, 47919, 55838, 63757 and 71676 characters, each ended by LF for even k and
// CRLF for odd k; each must come back whole, however many buffer fills it spans.
TEST(ReadTextLine, LinesLongerThanTheReadBufferComeWhole) {
    testpng::ScratchDir dir;
    std::string bytes;
    std::vector<std::string> expected;
    for (int k = 0; k < 5; ++k) {
        expected.push_back(std::string(40000 + k * 7919, static_cast<char>('1' + k)));
        bytes += expected.back() + (k % 2 ? "\r\n" : "\n");
    }
    const StreamRef disk = open_file_stream(dir.write("long.txt", bytes), true, false);
    ASSERT_TRUE(disk);
    EXPECT_EQ(lines_of(disk), expected);
}

// Line reads and plain reads share one position: after "ab" the next byte is 'c', so the following
// line is just "d".
TEST(ReadTextLine, MixesWithPlainReads) {
    register_embedded_file("files_test/mixed", reinterpret_cast<const std::uint8_t*>("ab\ncd\nef"), 8);
    const StreamRef stream = open_file_stream("incbin::files_test/mixed", true, false);
    ASSERT_TRUE(stream);
    EXPECT_EQ(read_text_line(stream), "ab");
    char c = 0;
    EXPECT_EQ(stream->read(&c, 1), 1u);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(read_text_line(stream), "d");
    EXPECT_EQ(read_text_line(stream), "ef");
    EXPECT_TRUE(stream_at_end(stream));
}

// A null stream is treated as already at its end.
TEST(ReadTextLine, NullStreamIsAtItsEndAndGivesNothing) {
    EXPECT_TRUE(stream_at_end(nullptr));
    EXPECT_EQ(read_text_line(nullptr), "");
}

}  // namespace
