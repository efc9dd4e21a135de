// The player's own files of this game: where they lie and reading them whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/storage.h"

namespace platform {

std::string config_file_path(const std::string& name) {
    const std::string base = user_base_directory("XDG_CONFIG_HOME", ".config");
    if (base.empty()) return {};
    return base + "/brakmoor/" + name;
}

SmallFile read_small_file(const std::string& path, std::size_t max_bytes, std::string& bytes,
                          std::string& why) {
    bytes.clear();
    // O_NONBLOCK: a FIFO put where the file should be must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENAMETOOLONG) {
            // No file can be there, so the player made none; the caller may say why it
            // was not looked at.
            why = "its path is longer than the system takes";
            return SmallFile::missing;
        }
        if (error == ENOENT) {
            // A link the player made to a file that is gone is not "nothing there".
            char target[4096];
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
            if (length < 0) return SmallFile::missing;
            why = "it is a link to \"" + std::string(target, static_cast<std::size_t>(length)) +
                  "\", which does not exist";
            return SmallFile::failed;
        }
        why = std::strerror(error);
        return SmallFile::failed;
    }
    struct stat st {};
    SmallFile result = SmallFile::read;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        result = SmallFile::failed;
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
        result = SmallFile::failed;
    } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        why = "it is larger than " + std::to_string(max_bytes) + " bytes";
        result = SmallFile::failed;
    } else {
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                why = std::strerror(errno);
                result = SmallFile::failed;
                break;
            }
            if (got == 0) break;
            // A file that grew while it was read is still held to the limit.
            if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) {
                why = "it is larger than " + std::to_string(max_bytes) + " bytes";
                result = SmallFile::failed;
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (result != SmallFile::read) bytes.clear();
    return result;
}

}  // namespace platform
