// Embedded files and read streams: the "incbin::" registry and plain files, read by bytes or lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Registers `size` bytes at `data` under `name` for "incbin::" paths. The bytes are
// static and are never copied or freed. Returns 1; a name already registered keeps its
// first registration and the call returns 0. Names compare exactly (case-sensitive).
// Called by the program at start-up, before anything else.
int register_embedded_file(const char* name, const std::uint8_t* data, int size);

// An open read stream over an embedded file or a file on disk.
class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to `n` bytes into `out`; returns how many were read (0 once at the end).
    virtual std::size_t read(void* out, std::size_t n) = 0;
    // True once as many bytes have been read as the source held when it was opened.
    virtual bool at_end() const = 0;
};
using StreamRef = std::shared_ptr<Stream>;

// Opens `path` for reading. "proto::name" names an embedded file when proto is "incbin"
// (ASCII case ignored; the name is not): it never touches the file system and gives no
// stream for a name never registered or when `writable` is asked for. Any other path is a
// file, opened read-only even when `writable` is set (the game only ever reads; an
// installed, read-only map must load) and never created or truncated. Returns null when
// the source cannot be opened; `why`, when given, then receives the reason
// ("No such file or directory", "Is a directory", ...).
StreamRef open_file_stream(const std::string& path, bool readable, bool writable,
                           std::string* why = nullptr);

// True once the stream has delivered every byte it held when opened. An empty file is at
// its end at once.
bool stream_at_end(const StreamRef& stream);

// Reads up to the next LF or NUL byte, or to the end. The terminator is consumed and not
// returned; CR bytes are dropped wherever they stand. Empty when nothing was collected.
std::string read_text_line(const StreamRef& stream);

// Where the player's own file `name` for this game lies: $XDG_CONFIG_HOME/brakmoor/name,
// or ~/.config/brakmoor/name when XDG_CONFIG_HOME is unset, empty or relative (the XDG
// rule, user_base_directory in storage.h); empty when no home directory can be named
// either. The file may or may not exist.
std::string config_file_path(const std::string& name);

// What read_small_file found.
enum class SmallFile { read, missing, failed };

// Reads the whole file at `path` into `bytes`: SmallFile::read. SmallFile::missing when
// nothing is there (the player never made it), or nothing can be: its path is longer than
// the system takes, and `why` then says so. SmallFile::failed, with the reason in `why`,
// when it cannot be opened, is a link to a file that does not exist, is not a regular file
// or holds more than `max_bytes` (refused unread). Never follows "incbin::" paths.
SmallFile read_small_file(const std::string& path, std::size_t max_bytes, std::string& bytes,
                          std::string& why);

}  // namespace platform
