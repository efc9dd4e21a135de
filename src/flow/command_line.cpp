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
        } else {
            command.action = CommandLine::Action::refuse;
            command.refused = argument;
        }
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
        if (command.takes.empty()) {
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
