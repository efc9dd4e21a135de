// The command line: --help and --version answer without a display, --computer[=LEVEL] makes
// red the computer, anything else is refused, and no arguments still start the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/command_line.h"
#include "replay/replay.h"
#include "platform/process.h"

namespace {

// The exact --version answer: the program name, a space, the version fixed at build time and a
// newline. Both the in-process answers and the real game's output are compared against it.
const std::string kVersionLine = std::string("brakmoor ") + BRAKMOOR_VERSION + "\n";

// What one command line produced: the exit status and the text sent to each stream.
struct Answer {
    // -1 stays only when run_game gets no normal exit from the child, for example when fork fails
    // or the child is killed by a signal.
    int status = -1;
    std::string out, err;
};

// Reads the arguments as the game would, with "brakmoor" put in front as argv[0], then answers
// them into string streams instead of stdout and stderr. The result can be compared whole.
Answer answer(const std::vector<std::string>& arguments) {
    // The pointers point into `arguments`, which outlives both calls below, so they stay valid
    // while they are read.
    std::vector<const char*> argv{"brakmoor"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::ostringstream out, err;
    Answer a;
    const CommandLine command = read_command_line(static_cast<int>(argv.size()), argv.data());
    // The helper is meant for command lines that are answered or refused. A play result fails the
    // test here but is still passed on to answer_command_line.
    EXPECT_NE(command.action, CommandLine::Action::play);
    a.status = answer_command_line(command, out, err);
    a.out = out.str();
    a.err = err.str();
    return a;
}

// The usage text is taken from what --help prints, so the other tests compare against it rather
// than against a copy of the text. Each call also runs answer's checks again.
std::string usage() { return answer({"--help"}).out; }

TEST(CommandLine, NoArgumentsPlay) {
    const char* argv[] = {"brakmoor"};
    EXPECT_EQ(read_command_line(1, argv).action, CommandLine::Action::play);
}

TEST(CommandLine, HelpAndVersionAnswerOnStdout) {
    const std::string help = usage();
    // rfind with a start of 0 can only match at position 0, so this checks that the help begins
    // with the usage line.
    EXPECT_EQ(help.rfind("Usage: brakmoor", 0), 0u) << help;
    for (const char* option : {"--help", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // Of --help and --version, whichever comes first decides the answer. An unknown option after
    // --help is never reached, so the help is still printed with status ok.
    const Case cases[] = {
        {{"--help"}, help},
        {{"--version"}, kVersionLine},
        {{"--version", "--help"}, kVersionLine},  // the first one decides
        {{"--help", "--no-such-option"}, help},
    };
    for (const Case& c : cases) {
        // The first argument labels any failure, because one loop checks every case.
        SCOPED_TRACE(c.arguments[0]);
        const Answer a = answer(c.arguments);
        EXPECT_EQ(a.status, platform::exit_status::ok);
        EXPECT_EQ(a.out, c.out);
        EXPECT_EQ(a.err, "");
    }
}

// One line naming the argument, then the usage, on stderr; nothing on stdout.
TEST(CommandLine, AnyOtherArgumentIsRefusedByName) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    // Near-misses of known options, a plain file name and an empty argument are all refused. In
    // the last case --bogus is named because it comes before --help, which is never reached.
    const Case cases[] = {
        {{"--fullscreen"}, "--fullscreen"}, {{"-h"}, "-h"},          {{"--help=all"}, "--help=all"},
        {{"--HELP"}, "--HELP"},             {{"map1.txt"}, "map1.txt"}, {{""}, ""},
        {{"--bogus", "--help"}, "--bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Answer a = answer(c.arguments);
        // Pins the number 2 as well as the named status, so a change to the constant's value shows
        // up here.
        EXPECT_EQ(a.status, 2);
        EXPECT_EQ(a.status, platform::exit_status::bad_argument);
        EXPECT_EQ(a.out, "");
        // The refusal is exactly one line quoting the argument as given (an empty one shows as
        // ''), followed by the full usage.
        EXPECT_EQ(a.err, "brakmoor: unknown argument '" + c.named + "'\n" + usage());
    }
}

// A known option with a value it does not take says which values it takes.
TEST(CommandLine, AComputerLevelItDoesNotKnowIsAnsweredWithTheLevels) {
    struct Case {
        const char* argument;
        const char* value;
    };
    // The value is everything after the first '=', so "easy=1" is reported whole. The levels are
    // matched with case, so "HARD" is refused.
    for (const Case c : {Case{"--computer=impossible", "impossible"}, Case{"--computer=HARD", "HARD"},
                         Case{"--computer=", ""}, Case{"--computer=easy=1", "easy=1"}}) {
        SCOPED_TRACE(c.argument);
        const Answer a = answer({c.argument});
        EXPECT_EQ(a.status, platform::exit_status::bad_argument);
        EXPECT_EQ(a.out, "");
        EXPECT_EQ(a.err, std::string("brakmoor: --computer takes easy, normal or hard, not '") + c.value + "'\n" +
                             usage());
    }
}

// Each case checks what read_command_line keeps: the action, the computer level and the argument
// it refused.
TEST(CommandLine, ComputerLevelsAndWhatFollowsThem) {
    using computer::Level;
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> arguments;  // after the program name
        CommandLine::Action action;
        std::optional<computer::Level> computer;
        std::string refused;
    };
    // The last --computer wins, and a bare --computer means normal. With "--computer easy", the
    // level already read stays set while the separate "easy" is refused by name.
    const Case cases[] = {
        {{}, A::play, std::nullopt, ""},
        {{"--computer"}, A::play, Level::normal, ""},
        {{"--computer=easy"}, A::play, Level::easy, ""},
        {{"--computer=normal"}, A::play, Level::normal, ""},
        {{"--computer=hard"}, A::play, Level::hard, ""},
        {{"--computer=easy", "--computer"}, A::play, Level::normal, ""},  // the last one counts
        {{"--computer=hard", "--help"}, A::help, Level::hard, ""},
        {{"--computer="}, A::refuse, std::nullopt, "--computer="},
        {{"--computer=HARD"}, A::refuse, std::nullopt, "--computer=HARD"},
        {{"--computer=hardest"}, A::refuse, std::nullopt, "--computer=hardest"},
        {{"--computers"}, A::refuse, std::nullopt, "--computers"},
        {{"--computer", "easy"}, A::refuse, Level::normal, "easy"},
        {{"-c"}, A::refuse, std::nullopt, "-c"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"brakmoor"};
        std::string shown;
        // Builds a trace such as "brakmoor '--computer' 'easy'", so that an empty argument stays
        // visible in the failure output.
        for (const char* a : c.arguments) {
            argv.push_back(a);
            shown += std::string(" '") + a + "'";
        }
        SCOPED_TRACE("brakmoor" + shown);
        const CommandLine line = read_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.options.computer, c.computer);
        EXPECT_EQ(line.refused, c.refused);
    }
}

// --record and --replay name a file, taken from where the player started the game (start-up
// later moves to the executable's directory); a replay is watched alone.
TEST(CommandLine, ReplayAndRecordNameAFileFromWhereTheGameWasStarted) {
    // The directory the test runs in; relative --replay and --record paths are expected to come
    // back joined to it and made absolute.
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::vector<const char*> arguments;
        std::optional<std::string> replay, record;
        std::string err;  // the first line on stderr when refused
    };
    // Expected paths are normalised ("/tmp/../tmp/a" becomes "/tmp/a", "sub/./b" becomes
    // here/sub/b). A bare "last" stays a name, while "./last" is a path. Refused cases leave both
    // options empty.
    const Case cases[] = {
        {{"--replay=match.brakmoor-replay"}, here + "/match.brakmoor-replay", std::nullopt, ""},
        {{"--replay=/tmp/../tmp/a"}, "/tmp/a", std::nullopt, ""},
        // The last match kept, found when the game starts; a file of that name is ./last.
        {{"--replay"}, "last", std::nullopt, ""},
        {{"--replay=last"}, "last", std::nullopt, ""},
        {{"--replay=./last"}, here + "/last", std::nullopt, ""},
        // A replay file alone, as a file manager passes it.
        {{"match.brakmoor-replay"}, here + "/match.brakmoor-replay", std::nullopt, ""},
        {{"match.brakmoor-replay", "--record=b"}, {}, {}, "brakmoor: '--record=b' cannot be used with --replay"},
        {{"--replay", "--computer"}, {}, {}, "brakmoor: '--computer' cannot be used with --replay"},
        {{"--record=sub/./b"}, std::nullopt, here + "/sub/b", ""},
        {{"--record=/tmp/b", "--record=/tmp/c"}, std::nullopt, "/tmp/c", ""},
        {{"--replay="}, std::nullopt, std::nullopt, "brakmoor: unknown argument '--replay='"},
        {{"--record"}, std::nullopt, std::nullopt, "brakmoor: unknown argument '--record'"},
        {{"--replay=a", "--computer=easy"}, {}, {}, "brakmoor: '--computer=easy' cannot be used with --replay"},
        {{"--record=b", "--replay=a"}, {}, {}, "brakmoor: '--record=b' cannot be used with --replay"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"brakmoor"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Labels each case by its first argument, which is enough to tell these cases apart.
        SCOPED_TRACE(c.arguments[0]);
        const CommandLine line = read_command_line(static_cast<int>(argv.size()), argv.data());
        // An empty err marks an accepted command line. Otherwise the refusal must be answered with
        // bad_argument and exactly one line followed by the usage.
        if (c.err.empty()) {
            EXPECT_EQ(line.action, CommandLine::Action::play);
            EXPECT_EQ(line.options.replay_file, c.replay);
            EXPECT_EQ(line.options.record_file, c.record);
        } else {
            std::ostringstream out, err;
            EXPECT_EQ(line.action, CommandLine::Action::refuse);
            EXPECT_EQ(answer_command_line(line, out, err), platform::exit_status::bad_argument);
            EXPECT_EQ(err.str(), c.err + "\n" + usage());
        }
    }
}

TEST(CommandLine, UsageNamesTheComputerOptionAndItsLevels) {
    const std::string help = usage();
    // Each option and each computer level must appear somewhere in the help text.
    for (const char* word :
         {"--computer[=LEVEL]", "easy", "normal", "hard", "--record=FILE", "--replay[=FILE]", "--replays"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

#ifdef BRAKMOOR_GAME_PATH
// Runs the real game with no DISPLAY in its environment and collects what it prints.
Answer run_game(const std::vector<std::string>& arguments, const std::string& data_home = "") {
    namespace fs = std::filesystem;
    // The directory name carries the process id, so test processes running at once write to
    // different directories.
    const fs::path dir = fs::temp_directory_path() / ("brakmoor-cl-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out_path = (dir / "out").string(), err_path = (dir / "err").string();

    // execve takes non-const char pointers. The strings are only read by execve, so casting away
    // const does not lead to them being written.
    std::vector<char*> argv{const_cast<char*>(BRAKMOOR_GAME_PATH)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child's whole environment is this PATH, plus XDG_DATA_HOME when data_home is given.
    // There is no DISPLAY. With data_home empty, env[1] is null and ends the list after PATH.
    char path_variable[] = "PATH=/usr/bin:/bin";
    std::string data_variable = "XDG_DATA_HOME=" + data_home;
    char* env[] = {path_variable, data_home.empty() ? nullptr : data_variable.data(), nullptr};

    const pid_t pid = fork();
    // Child only: its stdout and stderr go to the two files, and it exits with 127 when they
    // cannot be set up.
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execve(argv[0], argv.data(), env);
        // Reached only when execve fails. _exit keeps the child from running on into the parent's
        // test code.
        _exit(127);
    }
    Answer a;
    int status = 0;
    // The status is taken only from a normal exit of this child; otherwise it stays at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) a.status = WEXITSTATUS(status);
    // Reads a whole file as text. A missing file gives an empty string.
    const auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    a.out = slurp(out_path);
    a.err = slurp(err_path);
    // The directory is removed only after both outputs have been read.
    fs::remove_all(dir);
    return a;
}

// Without an X display: the answers still come; without arguments the game goes on to its
// dialog as before and fails there.
TEST(CommandLine, TheRealGameAnswersWithoutADisplay) {
    // The real game, without a display, must give the same help, version and refusals byte for
    // byte as the in-process answers above.
    const Answer help = run_game({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage());
    EXPECT_EQ(help.err, "");

    const Answer version = run_game({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, kVersionLine);
    EXPECT_EQ(version.err, "");

    const Answer refused = run_game({"--fullscreen"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "brakmoor: unknown argument '--fullscreen'\n" + usage());

    const Answer level = run_game({"--computer=impossible"});
    EXPECT_EQ(level.status, 2);
    EXPECT_EQ(level.out, "");
    EXPECT_EQ(level.err, "brakmoor: --computer takes easy, normal or hard, not 'impossible'\n" + usage());

    // A replay that cannot be read is refused before anything needs a display, named with
    // the directory the game was started from.
    const Answer replay = run_game({"--replay=no-such.brakmoor-replay"});
    // The unreadable replay's path is made absolute from the test's current directory. The error
    // includes the system's message for the missing file.
    EXPECT_EQ(replay.status, platform::exit_status::replay_unreadable);
    EXPECT_EQ(replay.err, "brakmoor: The replay \"" + std::filesystem::current_path().string() +
                              "/no-such.brakmoor-replay\" cannot be read: No such file or directory\n");

    const Answer plain = run_game({});
    // With no arguments the game tries to open its window. The test expects the no_dialog status
    // and the window error on stderr.
    EXPECT_EQ(plain.status, platform::exit_status::no_dialog);
    EXPECT_NE(plain.err.find("Unable to create window!"), std::string::npos) << plain.err;
}

// --replays lists the automatic saves newest first, each with what it holds and the argument
// that watches it; a damaged one is listed with the reason, files of other names are left
// out, and --replay alone then watches the newest, refused here by name for its damage.
TEST(CommandLine, ReplaysListsTheKeptMatchesNewestFirst) {
    namespace fs = std::filesystem;
    // A data home unique to this process. The game is expected to keep its replays under
    // brakmoor/replays inside whatever XDG_DATA_HOME it is given.
    const fs::path home = fs::temp_directory_path() / ("brakmoor-cl-home-" + std::to_string(getpid()));
    const fs::path kept = home / "brakmoor" / "replays";
    // Clears what an earlier run with the same process id may have left behind, so that only the
    // files made below are listed.
    fs::remove_all(home);
    fs::create_directories(kept);
    const std::string recorded = BRAKMOOR_REPLAYS_DIR;
    // Recorded matches are copied under date-and-time names. The "_2" name is a second match at
    // the same second, and "mine" has a name that is not a date, so the listing leaves it out.
    fs::copy_file(recorded + "/map3-hard.brakmoor-replay", kept / "2026-12-13_15-04-05.brakmoor-replay");
    fs::copy_file(recorded + "/map1-random.brakmoor-replay", kept / "2026-12-14_10-00-00.brakmoor-replay");
    fs::copy_file(recorded + "/map2-normal.brakmoor-replay", kept / "2026-12-14_10-00-00_2.brakmoor-replay");
    fs::copy_file(recorded + "/map2-normal.brakmoor-replay", kept / "mine.brakmoor-replay");
    {
        // A file with the right name but only a short prefix of content, which the listing must
        // report as not a replay.
        std::ofstream damaged(kept / "2026-12-14_11-00-00.brakmoor-replay", std::ios::binary);
        damaged << "BRAKMOOR";
    }
    {
        // A network match, as both of its sides keep it.
        std::ifstream in(recorded + "/map1-random.brakmoor-replay", std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Decodes a recorded match, marks it as a network match and encodes it again, so that the
        // listing shows "network match" for it.
        std::optional<replay::Replay> played = replay::Decode(bytes);
        ASSERT_TRUE(played);
        played->about.network = true;
        const std::vector<std::uint8_t> network = replay::Encode(*played);
        std::ofstream(kept / "2026-12-12_09-00-00.brakmoor-replay", std::ios::binary)
            .write(reinterpret_cast<const char*>(network.data()), static_cast<std::streamsize>(network.size()));
    }
    const std::string dir = kept.string();
    // The game is run with the temporary home as XDG_DATA_HOME, so it lists only the files made
    // above.
    const Answer listed = run_game({"--replays"}, home.string());
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    // Rows are ordered newest first by file name. The damaged file has the newest name, so it
    // comes first and shows its reason in place of the columns. At the same second, the "_2" file
    // comes before the plain one.
    EXPECT_EQ(listed.out,
              "DATE                 PLAYERS               ARENA    LENGTH  RESULT           WATCH WITH\n"
              "2026-12-14 11:00:00  The replay \"" + dir + "/2026-12-14_11-00-00.brakmoor-replay\" cannot be used: "
              "it is not a Brakmoor replay\n"
              "2026-12-14 10:00:00  computer, normal      map 2    00:34   red won 0-4      --replay=" + dir +
              "/2026-12-14_10-00-00_2.brakmoor-replay\n"
              "2026-12-14 10:00:00  one keyboard          map 1    01:00   left unfinished  --replay=" + dir +
              "/2026-12-14_10-00-00.brakmoor-replay\n"
              "2026-12-13 15:04:05  computer, hard        map 3    00:12   red won 0-5      --replay=" + dir +
              "/2026-12-13_15-04-05.brakmoor-replay\n"
              "2026-12-12 09:00:00  network match         map 1    01:00   left unfinished  --replay=" + dir +
              "/2026-12-12_09-00-00.brakmoor-replay\n");

    // A bare --replay takes the newest kept file. Here that is the damaged one, so the game is
    // refused with that file's path and reason.
    const Answer last = run_game({"--replay"}, home.string());
    EXPECT_EQ(last.status, platform::exit_status::replay_unreadable);
    EXPECT_EQ(last.err, "brakmoor: The replay \"" + dir + "/2026-12-14_11-00-00.brakmoor-replay\" cannot be used: "
                        "it is not a Brakmoor replay\n");

    // With nothing kept yet, and with a folder that holds no replay: said so, by name.
    fs::remove_all(kept);
    fs::create_directories(kept);
    const Answer none = run_game({"--replays"}, home.string());
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No match is kept in \"" + dir + "\" yet.\n");
    const Answer no_last = run_game({"--replay=last"}, home.string());
    EXPECT_EQ(no_last.status, platform::exit_status::replay_unreadable);
    EXPECT_EQ(no_last.err, "brakmoor: no match is kept in \"" + dir + "\" yet\n");
    // A folder given as the replay is refused when it holds no file with the replay extension.
    const Answer empty_folder = run_game({"--replay=" + dir}, home.string());
    EXPECT_EQ(empty_folder.status, platform::exit_status::replay_unreadable);
    EXPECT_EQ(empty_folder.err,
              "brakmoor: the folder \"" + dir + "\" holds no replay (no file ending in .brakmoor-replay)\n");
    // Removes the temporary home at the end.
    fs::remove_all(home);
}
#endif

// --host and --join choose a network match; a port or an address that cannot be meant is
// refused by name, as are arguments that do not go together.
TEST(CommandLine, NetworkMatchArguments) {
    using A = CommandLine::Action;
    // What each command line should give: the action, and for an accepted match the side (host or
    // join), the address, the port, a fixed input delay, or the argument refused.
    struct Case {
        std::vector<const char*> arguments;
        CommandLine::Action action;
        bool host = false;
        std::string address;
        int port = 0;
        int input_delay = 0;
        std::string refused;
    };
    // The default port is 27615, and ports from 1 to 65535 are accepted. IPv6 addresses take a
    // port only inside brackets, so a bare "::1" is all address. A delay of 4 is refused by name,
    // while the accepted cases use 0 to 3.
    const Case cases[] = {
        {{"--host"}, A::play, true, "", 27615, 0, ""},
        {{"--host=5000"}, A::play, true, "", 5000, 0, ""},
        {{"--host=65535", "--input-delay=3"}, A::play, true, "", 65535, 3, ""},
        {{"--join=example.org"}, A::play, false, "example.org", 27615, 0, ""},
        {{"--join=192.0.2.7:4000"}, A::play, false, "192.0.2.7", 4000, 0, ""},
        {{"--input-delay=1", "--join=h:1"}, A::play, false, "h", 1, 1, ""},
        {{"--join=[2001:db8::1]:4000"}, A::play, false, "2001:db8::1", 4000, 0, ""},
        {{"--join=[::1]"}, A::play, false, "::1", 27615, 0, ""},
        {{"--join=::1"}, A::play, false, "::1", 27615, 0, ""},
        {{"--host=0"}, A::refuse, false, "", 0, 0, "--host=0"},
        {{"--host=65536"}, A::refuse, false, "", 0, 0, "--host=65536"},
        {{"--host="}, A::refuse, false, "", 0, 0, "--host="},
        {{"--host=80x"}, A::refuse, false, "", 0, 0, "--host=80x"},
        {{"--join="}, A::refuse, false, "", 0, 0, "--join="},
        {{"--join=h:"}, A::refuse, false, "", 0, 0, "--join=h:"},
        {{"--join=h:-1"}, A::refuse, false, "", 0, 0, "--join=h:-1"},
        {{"--join=[::1"}, A::refuse, false, "", 0, 0, "--join=[::1"},
        {{"--join=[::1]4000"}, A::refuse, false, "", 0, 0, "--join=[::1]4000"},
        // No host: the join box asks for it before the start-up dialog.
        {{"--join"}, A::play, false, "", 27615, 0, ""},
        {{"--input-delay=4", "--host"}, A::refuse, false, "", 0, 0, "--input-delay=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        std::vector<const char*> argv{"brakmoor"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine command = read_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(command.action, c.action);
        // For a refused case, only the argument it names is checked.
        if (c.action == A::refuse) {
            EXPECT_EQ(command.refused, c.refused);
            continue;
        }
        // Every accepted case here must carry network options.
        ASSERT_TRUE(command.options.net);
        EXPECT_EQ(command.options.net->host, c.host);
        EXPECT_EQ(command.options.net->address, c.address);
        EXPECT_EQ(command.options.net->port, c.port);
        EXPECT_EQ(command.options.net->input_delay, c.input_delay);
    }
    // The input delay is picked from the link unless a number fixes it; the last word counts.
    const struct {
        std::vector<const char*> arguments;
        bool picked;
        int fixed;
    } delays[] = {
        {{"--host"}, true, 0},
        {{"--join=h", "--input-delay=auto"}, true, 0},
        {{"--host", "--input-delay=2"}, false, 2},
        {{"--input-delay=0", "--join=h"}, false, 0},
        {{"--host", "--input-delay=3", "--input-delay=auto"}, true, 0},
        {{"--input-delay=auto", "--host", "--input-delay=1"}, false, 1},
    };
    for (const auto& d : delays) {
        SCOPED_TRACE(d.arguments.back());
        std::vector<const char*> argv{"brakmoor"};
        argv.insert(argv.end(), d.arguments.begin(), d.arguments.end());
        const CommandLine command = read_command_line(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(command.action, A::play);
        ASSERT_TRUE(command.options.net);
        EXPECT_EQ(command.options.net->auto_input_delay, d.picked);
        // The fixed value is compared only when the delay is not picked automatically.
        if (!d.picked) {
            EXPECT_EQ(command.options.net->input_delay, d.fixed);
        }
    }
    // "auto" is matched with case and in full; an empty value, letters, negative numbers and 12
    // are all refused, and the refusal names the whole argument.
    for (const char* wrong : {"--input-delay=", "--input-delay=Auto", "--input-delay=autox", "--input-delay=a",
                              "--input-delay=-1", "--input-delay=12"}) {
        const char* argv[] = {"brakmoor", "--host", wrong};
        const CommandLine command = read_command_line(3, argv);
        EXPECT_EQ(command.action, A::refuse) << wrong;
        EXPECT_EQ(command.refused, wrong);
    }
    // The host asks its router for the port unless told not to.
    for (const auto& [arguments, asks] : std::vector<std::pair<std::vector<const char*>, bool>>{
             {{"--host"}, true}, {{"--host", "--no-port-mapping"}, false}, {{"--no-port-mapping", "--host=4000"}, false}}) {
        std::vector<const char*> argv{"brakmoor"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CommandLine command = read_command_line(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(command.action, A::play);
        ASSERT_TRUE(command.options.net);
        EXPECT_EQ(command.options.net->port_mapping, asks) << arguments.back();
    }
    // Arguments that do not go together: one line saying why, then the usage.
    for (const auto& [arguments, why] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--input-delay=2"}, "--input-delay needs --host or --join"},
             {{"--no-port-mapping"}, "--no-port-mapping needs --host or --join"},
             {{"--host", "--computer"}, "--computer cannot play a network match"},
             {{"--join=h", "--replay=x.brakmoor-replay"}, "a network match cannot be played with --replay"}}) {
        const Answer a = answer(arguments);
        EXPECT_EQ(a.status, platform::exit_status::bad_argument);
        EXPECT_EQ(a.err, "brakmoor: " + why + "\n" + usage());
    }
    // --record keeps each network match in the file too, made absolute like any other.
    {
        // An absolute --record path is kept as given in the network options too.
        const char* argv[] = {"brakmoor", "--record=/tmp/duel.brakmoor-replay", "--host"};
        const CommandLine command = read_command_line(3, argv);
        EXPECT_EQ(command.action, A::play);
        ASSERT_TRUE(command.options.net);
        EXPECT_EQ(command.options.net->record_file, "/tmp/duel.brakmoor-replay");
    }
    // The usage tells how, with the default port.
    for (const char* text : {"--host[=PORT]", "--join=HOST[:PORT]", "27615", "--input-delay=N", "'auto'", "--no-port-mapping", "reachable"}) {
        EXPECT_NE(usage().find(text), std::string::npos) << text;
    }
    // Only --join alone asks; a host given afterwards or before asks nothing.
    for (const auto& [arguments, asks] : std::vector<std::pair<std::vector<const char*>, bool>>{
             {{"--join"}, true}, {{"--join=h"}, false}, {{"--join", "--join=h"}, false}}) {
        std::vector<const char*> argv{"brakmoor"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CommandLine command = read_command_line(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(command.options.net);
        EXPECT_EQ(command.options.net->ask_address, asks) << arguments.back();
    }
}

}  // namespace
