// The command line: what the player asks for before the game starts.
#include "flow/command_line.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <string_view>

#include "assets/assets.h"
#include "flow/keys_report.h"
#include "flow/replay_listing.h"
#include "replay/replay.h"
#include "platform/process.h"

namespace {

// Printed to `out` on --help, and to `err` after every refused command line, so each refusal ends
// with the full usage.
constexpr const char* kUsage =
    "Usage: brakmoor [OPTION]\n"
    "A tank duel for two players at one keyboard.\n"
    "\n"
    "  --computer[=LEVEL]  play alone: the computer drives the red tank; LEVEL is\n"
    "                      easy, normal (the default) or hard\n"
    "  --record=FILE       save each match to FILE too (every match is also kept\n"
    "                      among the automatic saves)\n"
    "  --replay[=FILE]     watch the match saved in FILE; with a folder, the newest\n"
    "                      replay in it; alone or with 'last', the last match kept\n"
    "  --replays           list the kept matches, newest first, and exit\n"
    "  --host[=PORT]       play someone on another machine: wait for them to join\n"
    "                      on UDP port PORT (default 27615), which must be reachable\n"
    "                      (open it in a firewall, forward it on a home router);\n"
    "                      the host plays green and chooses the arena\n"
    "  --join=HOST[:PORT]  join the game hosted at HOST (a name or an IPv4\n"
    "                      address), port PORT (default 27615); you play red;\n"
    "                      --join alone asks for the host in a small window\n"
    "  --no-port-mapping   as host, do not ask the router to pass the port on\n"
    "                      (it is asked through NAT-PMP or UPnP, 20 minutes at a time)\n"
    "  --input-delay=N     in a network match, let your keys act N frames (0-3)\n"
    "                      late, for fewer corrections on slow links; 'auto' (the\n"
    "                      default) picks 0-2 from the link's round trip\n"
    "  --help              show this help and exit\n"
    "  --keys              show the keys in force for both tanks and where they\n"
    "                      came from, then exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "A FILE.brakmoor-replay alone is watched as with --replay=FILE.\n"
    "Without options the game starts with its start-up dialog.\n";

// kComputer has no '=' because the bare option is valid and the '=' is checked on its own; kRecord
// and kReplay end in '=', so a prefix match already requires it and the value starts right after.
constexpr std::string_view kComputer = "--computer";
constexpr std::string_view kRecord = "--record=";
constexpr std::string_view kReplay = "--replay=";

// A file named on the command line, made absolute: start-up makes the executable's
// directory the working directory, so a relative name must be taken from where the
// player started the game.
std::string absolute_file(std::string_view name) {
    // When absolute() reports an error the name is returned as given; otherwise lexically_normal
    // drops '.' and folds 'x/..' pieces, so 'saves/../m' given when the game was started from
    // directory D becomes D/m.
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(name), failed);
    return failed ? std::string(name) : full.lexically_normal().string();
}

}  // namespace

CommandLine read_command_line(int argc, const char* const argv[]) {
    CommandLine command;
    std::string_view conflicting;  // the last --computer or --record, which --replay excludes
    std::string_view sideless;     // the last network argument that is not --host or --join
    // The loop stops as soon as an argument sets an action other than play, so in '--version
    // --bogus' the version wins and the later argument is never read.
    for (int i = 1; i < argc && command.action == CommandLine::Action::play; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            command.action = CommandLine::Action::help;
        } else if (argument == "--keys") {
            command.action = CommandLine::Action::keys;
        } else if (argument == "--version") {
            command.action = CommandLine::Action::version;
        } else if (argument == kComputer) {
            // Bare --computer picks normal; a later --computer=LEVEL overrides it, because each
            // branch just overwrites the option.
            command.options.computer = computer::Level::normal;
            conflicting = argument;
        } else if (argument.starts_with(kRecord) && argument.size() > kRecord.size()) {
            command.options.record_file = absolute_file(argument.substr(kRecord.size()));
            conflicting = argument;
        } else if (argument == "--replays") {
            command.action = CommandLine::Action::replays;
        } else if (argument == "--replay" || argument == std::string(kReplay) + kNewestReplay) {
            command.options.replay_file = kNewestReplay;
        } else if (!argument.starts_with('-') && argument.ends_with(replay::kFileExtension)) {
            // A replay file alone, as a file manager opens one in the game.
            command.options.replay_file = absolute_file(argument);
        } else if (argument.starts_with(kReplay) && argument.size() > kReplay.size()) {
            command.options.replay_file = absolute_file(argument.substr(kReplay.size()));
        } else if (argument.starts_with(kComputer) && argument.size() > kComputer.size() &&
                   argument[kComputer.size()] == '=') {
            command.options.computer = computer::ParseLevel(argument.substr(kComputer.size() + 1));
            // An empty result from ParseLevel marks an unknown level; setting takes is what lets
            // answer_command_line name the accepted levels instead of calling the argument
            // unknown.
            if (!command.options.computer) {
                command.action = CommandLine::Action::refuse;
                command.refused = argument;
                command.takes = "easy, normal or hard";
            }
            conflicting = argument;
        } else if (!read_net_argument(argument, command.options.net)) {
            command.action = CommandLine::Action::refuse;
            command.refused = argument;
        } else if (!argument.starts_with("--host") && !argument.starts_with("--join")) {
            // --input-delay=N is kept as the bare option name, so the later message reads
            // '--input-delay needs --host or --join' without the value.
            sideless = argument.starts_with("--input-delay") ? "--input-delay" : argument;
        }
    }
    // A replay is watched, not played: there is no computer in it, no match to record and
    // no one to play over the network.
    const std::optional<NetOptions>& net = command.options.net;
    // Only the first failing check of this chain is reported, and none of them runs once the loop
    // has already chosen another action.
    if (command.action == CommandLine::Action::play && command.options.replay_file && !conflicting.empty()) {
        command.action = CommandLine::Action::refuse;
        command.why = "'" + std::string(conflicting) + "' cannot be used with --replay";
    } else if (command.action == CommandLine::Action::play && command.options.replay_file && net) {
        command.action = CommandLine::Action::refuse;
        command.why = "a network match cannot be played with --replay";
    // A network match needs a side, and has no room for the computer.
    } else if (command.action == CommandLine::Action::play && net && !net->host && net->address.empty() &&
               !net->ask_address) {
        command.action = CommandLine::Action::refuse;
        command.why = std::string(sideless) + " needs --host or --join";
    } else if (command.action == CommandLine::Action::play && net && command.options.computer) {
        command.action = CommandLine::Action::refuse;
        command.why = "--computer cannot play a network match";
    }
    // --record keeps a network match as it keeps any other.
    if (command.options.net && command.options.record_file) {
        // Copied after the loop, so --record and the network arguments may come in either order.
        command.options.net->record_file = *command.options.record_file;
    }
    return command;
}

int answer_command_line(const CommandLine& command, std::ostream& out, std::ostream& err) {
    switch (command.action) {
    case CommandLine::Action::help:
        out << kUsage;
        return platform::exit_status::ok;
    case CommandLine::Action::version:
        out << "brakmoor " << BRAKMOOR_VERSION << '\n';
        return platform::exit_status::ok;
    case CommandLine::Action::keys:
        return print_keys(load_keys(), out);
    case CommandLine::Action::replays:
        register_embedded_images();
        return print_replays(out, err);
    case CommandLine::Action::refuse:
        if (!command.why.empty()) {
            err << "brakmoor: " << command.why << '\n';
        } else if (command.takes.empty()) {
            err << "brakmoor: unknown argument '" << command.refused << "'\n";
        } else {
            // takes is set only by the --computer=LEVEL branch, whose argument always has '='
            // right after the option, so the split finds it: '--computer=expert' prints
            // '--computer takes easy, normal or hard, not 'expert''.
            const std::string_view option = std::string_view(command.refused).substr(0, command.refused.find('='));
            err << "brakmoor: " << option << " takes " << command.takes << ", not '"
                << command.refused.substr(option.size() + 1) << "'\n";
        }
        err << kUsage;
        return platform::exit_status::bad_argument;
    // Play is not answered here; it falls out of the switch to the ok status with nothing printed.
    case CommandLine::Action::play:
        break;
    }
    return platform::exit_status::ok;
}
