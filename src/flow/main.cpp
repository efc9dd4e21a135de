// The game's entry: the command line first, then the main program once.
#include <iostream>

#include "flow/command_line.h"
#include "flow/flow.h"
#include "platform/process.h"

int main(int argc, char* argv[]) {
    const CommandLine command = read_command_line(argc, argv);
    // The listing of replays names the arenas by the map files beside the executable.
    if (command.action == CommandLine::Action::replays) platform::start_process();
    if (command.action != CommandLine::Action::play) {
        return answer_command_line(command, std::cout, std::cerr);
    }
    platform::start_process();
    return main_program(command.options);
}
