// The players' keys.conf: what a file gives, every fault named by its line with the
// defaults kept whole, the key names by position, --keys without a display, and the game
// playing with the file's keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/command_line.h"
#include "flow/keys_file.h"
#include "platform/headless_control.h"
#include "flow/keys_report.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "support/scratch_dir.h"

namespace {

// The game's key codes, written out.
constexpr int kZ = 90, kX = 88, kQ = 81, kA = 65, kPeriod = 190, kSlash = 191, kBracket = 221,
              kApostrophe = 222, kSpace = 32, kUp = 38, kLeft = 37, kRight = 39, kKeypad5 = 101,
              kRightShift = 161, kF7 = 118, kSemicolon = 186;

// The set that every fault falls back to and that an empty file gives: each tank's four keys in
// the order turn-left, turn-right, drive, fire. So green fire is A and red fire is APOSTROPHE by
// default, as the --keys table below also shows.
const KeySet kDefaults{{kZ, kX, kQ, kA}, {kPeriod, kSlash, kBracket, kApostrophe}};

// Names and codes must round-trip: key_code_named gives the code, and key_position_name gives back
// the very same upper-case name.
TEST(KeyNames, PositionNamesAndCodesGoBothWays) {
    struct Case {
        const char* name;
        int code;
    };
    // Letters, punctuation, arrows, keypad, modifiers, function keys, a digit ("7" is 55) and
    // ESCAPE (27) each go through both lookups.
    for (const Case c : {Case{"Z", kZ}, Case{"PERIOD", kPeriod}, Case{"RIGHT_BRACKET", kBracket},
                         Case{"APOSTROPHE", kApostrophe}, Case{"SPACE", kSpace}, Case{"UP", kUp},
                         Case{"KP_5", kKeypad5}, Case{"RIGHT_SHIFT", kRightShift}, Case{"F7", kF7},
                         Case{"SEMICOLON", kSemicolon}, Case{"7", 55}, Case{"ESCAPE", 27}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::key_code_named(c.name), c.code);
        EXPECT_EQ(platform::key_position_name(c.code), c.name);
    }
    EXPECT_EQ(platform::key_code_named("right_bracket"), kBracket) << "case is not looked at";
    // A name not in the table gives -1, whether empty, a prefix or near miss such as "BRACKET", a
    // doubled letter, a keypad or function number not accepted here, or non-ASCII bytes.
    for (const char* unknown : {"", "KP_ENTER", "BRACKET", "ZZ", "KP_10", "F25", "é"}) {
        EXPECT_EQ(platform::key_code_named(unknown), -1) << unknown;
    }
    // Code 0 has no position name and comes back as the empty string.
    EXPECT_EQ(platform::key_position_name(0), "");
}

TEST(KeysFile, AFileGivesItsKeysAndTheDefaultsTheRest) {
    // One text uses a comment line, a CRLF ending, a blank line, leading spaces, mixed case in
    // tank, action and key, a trailing comment, and tabs as separators. All must be read as the
    // same three fields.
    const KeysInForce k = read_keys_text(
        "# my keys\n"
        "green turn-left  LEFT\r\n"
        "\n"
        "  GREEN Turn-Right right   # arrows for green\n"
        "green drive UP\n"
        "red\tfire\tRIGHT_SHIFT\n",
        "/home/p/keys.conf");
    EXPECT_EQ(k.error, "");
    // The file name is filled in only when the text was read without a fault; on a fault it stays
    // empty.
    EXPECT_EQ(k.file, "/home/p/keys.conf");
    // Green takes LEFT, RIGHT and UP from the text and keeps default A for fire. Red keeps its
    // three defaults and takes RIGHT_SHIFT for fire.
    const KeySet want{{kLeft, kRight, kUp, kA}, {kPeriod, kSlash, kBracket, kRightShift}};
    EXPECT_EQ(k.keys, want);

    // A swap of two defaults is a whole, valid set.
    const KeysInForce swapped = read_keys_text("green turn-left X\ngreen turn-right Z\n", "f");
    EXPECT_EQ(swapped.error, "");
    EXPECT_EQ(swapped.keys.green, (TankKeys{kX, kZ, kQ, kA}));
    // Nothing in it: the defaults, from the file.
    EXPECT_EQ(read_keys_text("# nothing yet\n", "f").keys, kDefaults);
}

TEST(KeysFile, AnyFaultNamesItsLineAndKeepsEveryDefault) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A clash with a binding the file did not move is reported "(by default)": "red drive Z" meets
    // green turn-left, still Z. A lower-case key such as "m" is named in upper case. Esc, P, M and
    // the digits are refused for any action.
    const Case cases[] = {
        {"green fire SPACE\nblue fire A\n", "f: line 2: unknown tank \"blue\" (green or red)"},
        {"green jump SPACE\n", "f: line 1: unknown action \"jump\" (turn-left, turn-right, drive or fire)"},
        {"green fire BANANA\n", "f: line 1: unknown key name \"BANANA\""},
        {"green fire\n", "f: line 1: expected a tank, an action and a key, as in \"green fire A\""},
        {"green fire A B\n", "f: line 1: expected a tank, an action and a key, as in \"green fire A\""},
        {"green fire SPACE\ngreen fire UP\n", "f: line 2: green fire was given on line 1 already"},
        {"red fire ESCAPE\n", "f: line 1: ESCAPE belongs to the screens (Esc, P, M and the digits 0 to 9)"},
        {"red fire P\n", "f: line 1: P belongs to the screens (Esc, P, M and the digits 0 to 9)"},
        {"red fire m\n", "f: line 1: M belongs to the screens (Esc, P, M and the digits 0 to 9)"},
        {"red fire 1\n", "f: line 1: 1 belongs to the screens (Esc, P, M and the digits 0 to 9)"},
        {"green fire SPACE\nred fire SPACE\n", "f: line 2: SPACE is both green fire (line 1) and red fire (line 2)"},
        {"red drive Z\n", "f: line 1: Z is both green turn-left (by default) and red drive (line 1)"},
        {"green drive X\n", "f: line 1: X is both green turn-right (by default) and green drive (line 1)"},
        {"green fire \x01\n", "f: line 1: it holds a byte that is not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KeysInForce k = read_keys_text(c.text, "f");
        EXPECT_EQ(k.error, c.error);
        // Whatever the fault, the whole default set comes back and no file is named, so the game
        // never plays with a mix of file and default keys.
        EXPECT_EQ(k.keys, kDefaults) << "never half a set";
        EXPECT_EQ(k.file, "");
    }
    // The explicit length of 14 keeps the NUL byte inside the text; built from the literal alone,
    // the string would end before it.
    const KeysInForce nul = read_keys_text(std::string_view("green fire A\0\n", 14), "f");
    EXPECT_EQ(nul.error, "f: line 1: it holds a byte that is not text");
    // "green fire A" is 12 characters, plus 300 spaces makes 312, over the 200-character limit
    // even though the extra is only spaces.
    const KeysInForce long_line = read_keys_text("green fire A" + std::string(300, ' ') + "\n", "f");
    EXPECT_EQ(long_line.error, "f: line 1: it is longer than 200 characters");
}

// A byte order mark, as editors that save UTF-8 with one put it, before the first line is
// passed over; anywhere else it is a byte of its line like any other.
TEST(KeysFile, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
        int green_fire;
    };
    const Case cases[] = {
        {"before a key", bom + "green fire SPACE\n", "", kSpace},
        {"before a comment", bom + "# mine\r\ngreen fire SPACE\r\n", "", kSpace},
        {"before a blank line", bom + "\ngreen fire SPACE\n", "", kSpace},
        {"alone", bom, "", kA},
        {"twice", bom + bom + "green fire SPACE\n", "f: line 1: unknown tank \"" + bom + "green\" (green or red)", kA},
        {"on the second line", "green fire SPACE\n" + bom + "red fire UP\n",
         "f: line 2: unknown tank \"" + bom + "red\" (green or red)", kA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeysInForce k = read_keys_text(c.text, "f");
        EXPECT_EQ(k.error, c.error);
        EXPECT_EQ(k.keys.green.fire, c.green_fire);
        // As in every other case, the file is named exactly when there is no error.
        EXPECT_EQ(k.file, c.error.empty() ? "f" : "");
    }
}

// The file in the player's config directory: XDG_CONFIG_HOME first, else ~/.config.
class KeysConfig : public ::testing::Test {
protected:
    // Both variables are saved before being changed, so that TearDown can put the runner's
    // environment back. Both config directories are made, so that a test can write a file into
    // either one.
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // nullopt records a variable that was unset, so TearDown unsets it rather than setting
            // it to an empty value.
            saved.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
        }
        std::filesystem::create_directories(dir.file("xdg/brakmoor"));
        std::filesystem::create_directories(dir.file("home/.config/brakmoor"));
        ::setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
        ::setenv("HOME", dir.file("home").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    ScratchDir dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(KeysConfig, TheFileIsLookedForWhereXdgSays) {
    EXPECT_EQ(load_keys().file, "") << "no file: the defaults";
    EXPECT_EQ(load_keys().error, "");
    dir.write("home/.config/brakmoor/keys.conf", "green fire SPACE\n");
    // With an absolute XDG_CONFIG_HOME, a file under HOME gives no error and no keys: it is never
    // opened.
    EXPECT_EQ(load_keys().error, "") << "a file under HOME is not looked at while XDG_CONFIG_HOME is set";
    EXPECT_EQ(load_keys().keys, kDefaults);
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // A relative XDG_CONFIG_HOME falls back to HOME/.config, where the file just written is now
    // found and read.
    EXPECT_EQ(load_keys().file, dir.file("home/.config/brakmoor/keys.conf")) << "a relative XDG_CONFIG_HOME is ignored";
    EXPECT_EQ(load_keys().keys.green.fire, kSpace);

    ::setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
    // With XDG_CONFIG_HOME absolute again, its own file is the one read.
    dir.write("xdg/brakmoor/keys.conf", "red fire F7\n");
    EXPECT_EQ(load_keys().keys.red.fire, kF7);
}

TEST_F(KeysConfig, AFileThatCannotBeReadIsNamedWithTheReason) {
    // A directory standing where the file should be is refused with its reason, and the defaults
    // are kept.
    std::filesystem::create_directories(dir.file("xdg/brakmoor/keys.conf"));
    KeysInForce k = load_keys();
    EXPECT_EQ(k.error, dir.file("xdg/brakmoor/keys.conf") + ": cannot be read: it is a directory");
    EXPECT_EQ(k.keys, kDefaults);
    std::filesystem::remove(dir.file("xdg/brakmoor/keys.conf"));
    // 70000 bytes is over the 65536-byte limit. Only the reason is checked, since the message
    // begins with the path.
    dir.write("xdg/brakmoor/keys.conf", std::string(70000, '#'));
    k = load_keys();
    EXPECT_NE(k.error.find("cannot be read: it is larger than 65536 bytes"), std::string::npos) << k.error;
}

// Each message says what is true: a link to a file that is gone is not "no file"; a path
// too long to look at holds no file, and says so in one line, not in a box about a file.
TEST_F(KeysConfig, ALinkToNothingAndAnOverlongPathSayWhatIsTrue) {
    const std::string file = dir.file("xdg/brakmoor/keys.conf");
    std::filesystem::create_symlink(dir.file("gone.conf"), file);
    KeysInForce k = load_keys();
    // The message names the link's target, not just "no file", and the defaults are kept.
    EXPECT_EQ(k.error, file + ": cannot be read: it is a link to \"" + dir.file("gone.conf") + "\", which does not exist");
    EXPECT_EQ(k.keys, kDefaults);

    // A 300-character directory name makes the path too long to open. That is treated as no file:
    // no error, defaults, and one warning line.
    const std::string overlong = dir.file(std::string(300, 'x'));
    ::setenv("XDG_CONFIG_HOME", overlong.c_str(), 1);
    // Headless state is cleared before, so only this warning is seen, and after, so it does not
    // reach later tests.
    platform::headless::reset();
    k = load_keys();
    EXPECT_EQ(k.error, "");
    EXPECT_EQ(k.file, "");
    EXPECT_EQ(k.keys, kDefaults);
    EXPECT_EQ(platform::headless::warnings(),
              std::vector<std::string>{"no keys file is looked for at " + overlong +
                                       "/brakmoor/keys.conf: its path is longer than the system takes"});
    platform::headless::reset();
}

// --keys on the headless backend, which has no X display: the position names only, and
// where the keys came from.
TEST_F(KeysConfig, KeysOptionPrintsTheKeysInForceAndWhereFrom) {
    // Runs the program as "brakmoor --keys" would: the action must be keys, the exit status ok and
    // stderr empty; stdout is returned.
    const auto run = [] {
        const char* argv[] = {"brakmoor", "--keys"};
        const CommandLine command = read_command_line(2, argv);
        EXPECT_EQ(command.action, CommandLine::Action::keys);
        std::ostringstream out, err;
        EXPECT_EQ(answer_command_line(command, out, err), platform::exit_status::ok);
        EXPECT_EQ(err.str(), "");
        return out.str();
    };
    // The table expected once the file sets green fire to SPACE, laid out in the same turn-left,
    // turn-right, drive, fire order per tank.
    const std::string table =
        "Keys are named by their place, as a US keyboard labels it.\n"
        "What your keyboard prints on them needs an X display: the headless backend has no X display.\n"
        "green turn-left  Z\n"
        "green turn-right X\n"
        "green drive      Q\n"
        "green fire       SPACE\n"
        "red   turn-left  PERIOD\n"
        "red   turn-right SLASH\n"
        "red   drive      RIGHT_BRACKET\n"
        "red   fire       APOSTROPHE\n";
    const std::string file = dir.file("xdg/brakmoor/keys.conf");
    std::string defaults = table;
    // The first "SPACE" in the table is green fire's, so putting A there gives the default table.
    defaults.replace(defaults.find("SPACE"), 5, "A");
    // With no file, the header names the path that was looked for.
    EXPECT_EQ(run(), "Keys: the defaults (there is no " + file + ")\n" + defaults);
    dir.write("xdg/brakmoor/keys.conf", "green fire SPACE\n");
    EXPECT_EQ(run(), "Keys from " + file + "\n" + table);
    dir.write("xdg/brakmoor/keys.conf", "green fire SPACE\nred fire Z\n");
    // A file with a fault gives its error in the header and prints the default table.
    EXPECT_EQ(run(), "Keys: the defaults, since " + file +
                         ": line 2: Z is both green turn-left (by default) and red fire (line 2)\n" + defaults);
}

}  // namespace
