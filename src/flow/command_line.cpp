// The command line: what the player asks for before the game starts.
#include "flow/command_line.h"

#include <ostream>
#include <string_view>

#include "platform/process.h"

namespace {

constexpr const char* kUsage =
    "Usage: brakmoor [OPTION]\n"
    "A tank duel for two players at one keyboard.\n"
    "\n"
    "  --computer[=LEVEL]  play alone: the computer drives the red tank; LEVEL is\n"
    "                      easy, normal (the default) or hard\n"
    "  --host[=PORT]       play someone on another machine: wait for them to join\n"
    "                      on UDP port PORT (default 27615), which must be reachable\n"
    "                      (open it in a firewall, forward it on a home router);\n"
    "                      the host plays green and chooses the arena\n"
    "  --join=HOST[:PORT]  join the game hosted at HOST (a name or an IPv4\n"
    "                      address), port PORT (default 27615); you play red\n"
    "  --input-delay=N     in a network match, let your keys act N frames (0-3,\n"
    "                      default 0) late, for fewer corrections on slow links\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Without options the game starts with its start-up dialog.\n";

constexpr std::string_view kComputer = "--computer";

}  // namespace

CommandLine read_command_line(int argc, const char* const argv[]) {
    CommandLine command;
    for (int i = 1; i < argc && command.action == CommandLine::Action::play; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            command.action = CommandLine::Action::help;
        } else if (argument == "--version") {
            command.action = CommandLine::Action::version;
        } else if (argument == kComputer) {
            command.options.computer = computer::Level::normal;
        } else if (argument.starts_with(kComputer) && argument.size() > kComputer.size() &&
                   argument[kComputer.size()] == '=') {
            command.options.computer = computer::ParseLevel(argument.substr(kComputer.size() + 1));
            if (!command.options.computer) {
                command.action = CommandLine::Action::refuse;
                command.refused = argument;
                command.takes = "easy, normal or hard";
            }
        } else if (!read_net_argument(argument, command.options.net)) {
            command.action = CommandLine::Action::refuse;
            command.refused = argument;
        }
    }
    // A network match needs a side, and has no room for the computer.
    const std::optional<NetOptions>& net = command.options.net;
    if (command.action == CommandLine::Action::play && net && !net->host && net->address.empty()) {
        command.action = CommandLine::Action::refuse;
        command.why = "--input-delay needs --host or --join";
    } else if (command.action == CommandLine::Action::play && net && command.options.computer) {
        command.action = CommandLine::Action::refuse;
        command.why = "--computer cannot play a network match";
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
    case CommandLine::Action::refuse:
        if (!command.why.empty()) {
            err << "brakmoor: " << command.why << '\n';
        } else if (command.takes.empty()) {
            err << "brakmoor: unknown argument '" << command.refused << "'\n";
        } else {
            const std::string_view option = std::string_view(command.refused).substr(0, command.refused.find('='));
            err << "brakmoor: " << option << " takes " << command.takes << ", not '"
                << command.refused.substr(option.size() + 1) << "'\n";
        }
        err << kUsage;
        return platform::exit_status::bad_argument;
    case CommandLine::Action::play:
        break;
    }
    return platform::exit_status::ok;
}
