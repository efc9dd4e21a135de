// The game's entry: no arguments, no environment, the main program once.
#include "flow/flow.h"
#include "platform/process.h"

int main() {
    platform::start_process();
    return main_program();
}
