// The player's own files: where the game keeps what it saves, whole files written so that a
// crash never leaves half of one, and the local date and time that names them. None of these
// functions throws: whatever the player's folders hold (a loop of links, a file where a
// directory should be, a full or read-only disk), a failure comes back as a value with its
// reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The directory for this user's saved data (the game keeps its own below it, in
// "brakmoor/"): $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share. Empty,
// with the reason in `why`, when neither names one. The headless backend answers what the
// test set.
std::string user_data_home(std::string* why = nullptr);

// The XDG base directory rule, from the values of its variable (XDG_DATA_HOME,
// XDG_CONFIG_HOME, ...) and of HOME (null when unset): the variable's value when it is an
// absolute path (a relative or empty one counts as unset), else `below_home` (".local/share",
// ".config", ...) under an absolute HOME; empty when neither names a directory.
std::string base_directory_from(const char* xdg_value, const char* home, const char* below_home);

// This user's base directory by that rule, from the environment: `variable`, else
// `below_home` under $HOME, or under the home directory of the password database when HOME
// is unset (a session started without it, a service, a bare su, still has one). Empty when
// none can be named.
std::string user_base_directory(const char* variable, const char* below_home);

// A moment on the local wall clock, to the second.
struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};
// Now, on the local wall clock. The headless backend counts from 2026-01-01 00:00:00 by
// its own clock, so a test's names do not depend on the day it runs.
LocalTime local_time_now();

// Makes the directory `path` and any parents that are missing (mode 0777 less the umask).
// True when it is a directory afterwards; otherwise false with the reason in `why`, which
// names the parent at fault when it is not `path` itself ("\"/home/me/.local\": Permission
// denied").
bool make_directories(const std::string& path, std::string* why = nullptr);

// What write_whole_file does with a file already at the path.
enum class ExistingFile { replace, keep };

// Who may read what write_whole_file writes: anyone the umask lets (0666 less the umask),
// or the user alone (0600).
enum class FileReaders { anyone, owner };

// Writes `bytes` as the file `path`: into a new temporary file beside it, flushed to the
// disk, then renamed into place. Whoever reads `path` finds either what was there before or
// all of the new bytes, never a part; a failure (a full disk, a read-only directory) leaves
// `path` as it was and removes the temporary file. With ExistingFile::keep an existing
// `path` is never replaced: the call fails and sets `exists`. The file gets mode 0666 less
// the umask. Returns false with the reason in `why` on any failure. Before it writes, it
// removes the temporary files that killed games left in the same directory (see
// remove_abandoned_temporaries).
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      ExistingFile existing, std::string* why = nullptr,
                      bool* exists = nullptr, FileReaders readers = FileReaders::anyone);

// Removes from `directory` the temporary files that write_whole_file left there when its
// process was killed before it could rename or remove them: those of processes that no
// longer run. Another running game's files are left alone.
void remove_abandoned_temporaries(const std::string& directory);

// Reads the whole file `path` into `bytes`. False with the reason in `why` when it cannot
// be opened or read, is not a regular file, or holds more than `max_bytes`.
bool read_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& bytes,
               std::string* why = nullptr);

// The names in the directory `path` (no "." or ".."), in no particular order. Empty, with
// the reason in `why`, when it cannot be read.
std::vector<std::string> list_directory(const std::string& path, std::string* why = nullptr);

// What the directory entry `path` is, as it stands (a symbolic link is not followed).
struct EntryFacts {
    bool regular = false;          // a plain file: not a directory, a link, a FIFO, ...
    std::int64_t modified_ns = 0;  // when its content last changed, in ns since 1970
};
// Fills `facts` for `path`. False with the reason in `why` when it cannot be looked at.
bool entry_facts(const std::string& path, EntryFacts& facts, std::string* why = nullptr);

// Removes the file `path`. False with the reason in `why` when it cannot.
bool remove_file(const std::string& path, std::string* why = nullptr);

}  // namespace platform
