// The real backend's answers about the player: the data directory from the environment, the
// local wall clock, and warnings on stderr.
#include <time.h>

#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/storage.h"

namespace platform {

std::string user_data_home(std::string* why) {
    std::string base = user_base_directory("XDG_DATA_HOME", ".local/share");
    if (base.empty() && why) *why = "neither XDG_DATA_HOME nor HOME names a directory";
    return base;
}

LocalTime local_time_now() {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

void warn(const std::string& message) {
    std::fprintf(stderr, "brakmoor: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace platform
