// State the headless backend's files share.
#pragma once

#include <string>
#include <vector>

namespace platform::headless::detail {

// Thrown by terminate_program and the fatal path to leave the main program the way the
// process would end; caught by run_program only.
struct ProgramEnded {
    int status = 0;
};

void close_display();
void reset_display();
void reset_gui();
void reset_sound();
void reset_storage();
void reset_pads();
void note(const std::string& text);

}  // namespace platform::headless::detail
