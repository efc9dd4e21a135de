// The headless process: ends of the program become a return from run_program.
#include "platform/headless/headless_internal.h"
#include "platform/headless_control.h"
#include "platform/process.h"

namespace platform {
namespace {
std::string g_fatal_message;
}

void start_process() {}

void terminate_program() { throw headless::detail::ProgramEnded{exit_status::ok}; }

void fail(const std::string& message, int status) {
    // As on the real display: closed first, then the message.
    headless::detail::close_display();
    g_fatal_message = message;
    headless::detail::note(message);
    throw headless::detail::ProgramEnded{status};
}

namespace headless {

void reset() {
    detail::reset_display();
    detail::reset_gui();
    detail::reset_sound();
    detail::reset_storage();
    detail::reset_pads();
    g_fatal_message.clear();
}

int run_program(int (*main_program)()) {
    int status = 0;
    try {
        status = main_program();
    } catch (const detail::ProgramEnded& end) {
        status = end.status;
    }
    // The exit-time clean-up closes the display on every end.
    detail::close_display();
    return status;
}

std::string last_fatal_message() { return g_fatal_message; }

}  // namespace headless
}  // namespace platform
