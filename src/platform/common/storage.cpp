// The player's own files, shared by both backends: whole files written through a temporary
// file and a rename, directories made and listed, files read whole.
#include "platform/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

bool fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

bool fail_errno(std::string* why) { return fail(why, std::strerror(errno)); }

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::string_view kTemporaryPrefix = ".brakmoor-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// A new, empty file beside the destination, with a name no other writer picks: this
// process's id and a count. Returns the descriptor, or -1 with errno set.
int create_temporary(const std::string& directory, std::string& name, FileReaders readers) {
    static unsigned count = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directory + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
               std::to_string(count++) + std::string(kTemporarySuffix);
        // 0666 less the umask, as any file the user makes, unless it is the user's alone.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              readers == FileReaders::owner ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Puts `from` at `to` only when nothing is there yet. A file system without the kernel's
// no-replace rename gets a hard link, which also never replaces.
bool rename_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// The rename itself is what a crash must not lose once the call has said yes.
void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string base_directory_from(const char* xdg_value, const char* home, const char* below_home) {
    if (xdg_value != nullptr && xdg_value[0] == '/') return xdg_value;
    if (home != nullptr && home[0] == '/') {
        std::string base = home;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return (base == "/" ? "" : base) + "/" + below_home;
    }
    return "";
}

std::string user_base_directory(const char* variable, const char* below_home) {
    const char* home = std::getenv("HOME");
    std::string from_passwd;
    if (home == nullptr) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            from_passwd = found->pw_dir;
            home = from_passwd.c_str();
        }
    }
    return base_directory_from(std::getenv(variable), home, below_home);
}

bool make_directories(const std::string& path, std::string* why) {
    if (path.empty()) return fail(why, "no directory was named");
    // Each directory of the path from the top down: one that is there must be a directory
    // (a link to one will do), one that is missing is made. Whatever else a step finds (a
    // loop of links, a parent the player may not enter, a name longer than the system
    // takes) ends the walk with its reason, naming the step when it is a parent.
    const auto failed_at = [&](const std::string& step, const std::string& reason) {
        return fail(why, step == path ? reason : "\"" + step + "\": " + reason);
    };
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('/', end + 1);
        const std::string step = path.substr(0, end);
        if (step.back() == '/') continue;  // "//" in the path
        struct stat info {};
        if (::stat(step.c_str(), &info) != 0) {
            if (errno != ENOENT) return failed_at(step, std::strerror(errno));
            // Another game may make it at the same moment: what counts is that it is there.
            if (::mkdir(step.c_str(), 0777) != 0 && errno != EEXIST) return failed_at(step, std::strerror(errno));
            if (::stat(step.c_str(), &info) != 0) return failed_at(step, std::strerror(errno));
        }
        if (!S_ISDIR(info.st_mode)) return failed_at(step, "it is not a directory");
    }
    return true;
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      ExistingFile existing, std::string* why, bool* exists, FileReaders readers) {
    if (exists) *exists = false;
    const std::string directory = directory_of(path);
    remove_abandoned_temporaries(directory);
    std::string temporary;
    const int fd = create_temporary(directory, temporary, readers);
    if (fd < 0) return fail_errno(why);
    // fsync before the rename: otherwise a crash soon after could leave the new name on an
    // empty file, the very half-written file this is here to prevent.
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        return fail_errno(why);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return fail_errno(why);
    }
    const bool placed = existing == ExistingFile::replace
                            ? ::rename(temporary.c_str(), path.c_str()) == 0
                            : rename_without_replacing(temporary, path);
    if (!placed) {
        const int error = errno;
        ::unlink(temporary.c_str());
        if (exists) *exists = error == EEXIST;
        errno = error;
        return fail_errno(why);
    }
    sync_directory(directory);
    return true;
}

bool read_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& bytes,
               std::string* why) {
    bytes.clear();
    // O_NONBLOCK: a FIFO in the file's place must not hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail_errno(why);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return fail_errno(why);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(why, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file");
    }
    const std::string too_large = "Larger than " + std::to_string(max_bytes) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        ::close(fd);
        return fail(why, too_large);
    }
    // Read until the end, one byte past the limit at most: the file may grow meanwhile.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > max_bytes) break;
            bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            bytes.clear();
            errno = error;
            return fail_errno(why);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > max_bytes) {
        bytes.clear();
        return fail(why, too_large);
    }
    bytes.resize(got);
    return true;
}

void remove_abandoned_temporaries(const std::string& directory) {
    for (const std::string& name : list_directory(directory)) {
        const std::string_view n = name;
        if (!n.starts_with(kTemporaryPrefix) || !n.ends_with(kTemporarySuffix)) continue;
        const std::string_view middle = n.substr(kTemporaryPrefix.size(), n.size() - kTemporaryPrefix.size() -
                                                                              kTemporarySuffix.size());
        const std::size_t dash = middle.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash > 9) continue;
        long pid = 0;
        bool digits = true;
        for (const char c : middle.substr(0, dash)) {
            digits = digits && c >= '0' && c <= '9';
            pid = pid * 10 + (c - '0');
        }
        if (!digits) continue;
        // Signal 0 only asks whether the process is there; ESRCH: it is gone.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = directory + "/" + name;
        EntryFacts facts;
        if (entry_facts(path, facts) && facts.regular) ::unlink(path.c_str());
    }
}

std::vector<std::string> list_directory(const std::string& path, std::string* why) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        fail_errno(why);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool entry_facts(const std::string& path, EntryFacts& facts, std::string* why) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return fail_errno(why);
    facts.regular = S_ISREG(info.st_mode);
    facts.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return true;
}

bool remove_file(const std::string& path, std::string* why) {
    if (::unlink(path.c_str()) == 0) return true;
    return fail_errno(why);
}

}  // namespace platform
