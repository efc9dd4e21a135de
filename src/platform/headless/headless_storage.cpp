// The headless backend's answers about the player: the data directory the test chose, a
// wall clock that runs on the test's clock, and the lines warn printed.
#include <time.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/headless_internal.h"
#include "platform/headless_control.h"
#include "platform/process.h"
#include "platform/storage.h"

namespace platform {
namespace {

struct Storage {
    std::string data_home;
    std::vector<std::string> warnings;
};

Storage& storage() {
    static Storage s;
    return s;
}

// 2026-01-01 00:00:00 UTC: any fixed day serves, so names never depend on when a test runs.
constexpr time_t kFirstMoment = 1767225600;

}  // namespace

std::string user_data_home(std::string* why) {
    if (storage().data_home.empty() && why) *why = "no data directory was set by the test";
    return storage().data_home;
}

LocalTime local_time_now() {
    const time_t now = kFirstMoment + millisecond_clock() / 1000;
    struct tm t {};
    gmtime_r(&now, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

void warn(const std::string& message) { storage().warnings.push_back(message); }

namespace headless {

void set_data_home(const std::string& path) { storage().data_home = path; }
std::vector<std::string> warnings() { return storage().warnings; }

namespace detail {
void reset_storage() { storage() = Storage{}; }
}  // namespace detail

}  // namespace headless
}  // namespace platform
