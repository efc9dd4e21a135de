// The real backend's answers about the player: the data directory from the environment (or
// the password database when HOME is unset), the local wall clock, and warnings on stderr.
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/storage.h"

namespace platform {

std::string user_data_home(std::string* why) {
    const char* home = std::getenv("HOME");
    std::string from_passwd;
    if (home == nullptr) {
        // A session started without HOME (a service, a bare su) still has a home directory.
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            from_passwd = found->pw_dir;
            home = from_passwd.c_str();
        }
    }
    std::string base = data_home_from(std::getenv("XDG_DATA_HOME"), home);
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
