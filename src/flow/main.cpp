// The game's entry: the command line first, then the main program once.
#include <iostream>

#include "flow/command_line.h"
#include "flow/flow.h"
#include "flow/join_box.h"
#include "platform/process.h"

int main(int argc, char* argv[]) {
    const CommandLine command = read_command_line(argc, argv);
    // The listing of replays names the arenas by the map files beside the executable.
    if (command.action == CommandLine::Action::replays) platform::start_process();
    if (command.action != CommandLine::Action::play) {
        return answer_command_line(command, std::cout, std::cerr);
    }
    platform::start_process();
    GameOptions options = command.options;
    // --join without a host asks for one first; giving up there ends the game as Cancel does.
    if (options.net && !options.net->host && options.net->ask_address && !ask_join_address(*options.net)) return platform::exit_status::ok;
    return main_program(options);
}
