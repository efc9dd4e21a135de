// The embedded-file registry, "proto::name" paths, and buffered read streams over embedded
// bytes or files on disk.
#include "platform/files.h"
#include "platform/common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {
namespace {

struct EmbeddedFile {
    std::string name;
    const std::uint8_t* data;  // static bytes, never copied or freed
    std::size_t size;
};

std::vector<EmbeddedFile>& registry() {
    static std::vector<EmbeddedFile> files;
    return files;
}

const EmbeddedFile* find_embedded(std::string_view name) {
    for (const EmbeddedFile& file : registry()) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

// A stream that can hand out whole lines from what it holds, so read_text_line scans a
// buffer instead of asking for one byte at a time.
class LineStream : public Stream {
public:
    // Appends bytes up to the next LF or NUL (consumed, not appended) or the end, CR dropped.
    virtual void read_line(std::string& line) = 0;
};

// Appends [begin, end) to `line` up to the first LF or NUL, dropping CR. Returns how many
// bytes were used, the terminator included, and sets `ended` when a terminator was found.
std::size_t take_line(const std::uint8_t* begin, const std::uint8_t* end, std::string& line,
                      bool& ended) {
    const std::uint8_t* p = begin;
    ended = false;
    while (p != end) {
        const std::uint8_t c = *p++;
        if (c == '\n' || c == '\0') {
            ended = true;
            break;
        }
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return static_cast<std::size_t>(p - begin);
}

class MemoryStream final : public LineStream {
public:
    MemoryStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t read(void* out, std::size_t n) override {
        const std::size_t count = std::min(n, size_ - pos_);
        if (count > 0) std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        return count;
    }

    bool at_end() const override { return pos_ >= size_; }

    void read_line(std::string& line) override {
        bool ended = false;
        pos_ += take_line(data_ + pos_, data_ + size_, line, ended);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A file on disk, read through a buffer. It delivers at most the length the file had when
// opened; should the file shrink meanwhile, the early end counts as the end, so a reader
// looping on stream_at_end always finishes.
class FileStream final : public LineStream {
public:
    FileStream(int fd, std::size_t size) : fd_(fd), size_(size) {}
    ~FileStream() override { ::close(fd_); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* out, std::size_t n) override {
        auto* dst = static_cast<std::uint8_t*>(out);
        std::size_t done = 0;
        while (done < n && fill()) {
            const std::size_t count = std::min(n - done, end_ - next_);
            std::memcpy(dst + done, buffer_.data() + next_, count);
            next_ += count;
            done += count;
        }
        return done;
    }

    bool at_end() const override { return (delivered() >= size_ || exhausted_) && next_ == end_; }

    void read_line(std::string& line) override {
        while (fill()) {
            bool ended = false;
            next_ += take_line(buffer_.data() + next_, buffer_.data() + end_, line, ended);
            if (ended) return;
        }
    }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    std::size_t delivered() const { return taken_ - (end_ - next_); }

    // Makes sure unread bytes wait in the buffer; false when the file has no more to give.
    bool fill() {
        if (next_ < end_) return true;
        if (exhausted_ || taken_ >= size_) return false;
        buffer_.resize(kBufferSize);
        const std::size_t want = std::min(kBufferSize, size_ - taken_);
        ssize_t got;
        do {
            got = ::read(fd_, buffer_.data(), want);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {  // shrunk since it was opened, or unreadable: either way it is over
            exhausted_ = true;
            return false;
        }
        next_ = 0;
        end_ = static_cast<std::size_t>(got);
        taken_ += end_;
        return true;
    }

    int fd_;
    std::size_t size_;          // length when opened
    std::size_t taken_ = 0;     // bytes read from the file into the buffer so far
    std::vector<std::uint8_t> buffer_;
    std::size_t next_ = 0;      // first unread byte of the buffer
    std::size_t end_ = 0;       // end of the valid bytes in the buffer
    bool exhausted_ = false;
};

StreamRef fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return nullptr;
}

StreamRef open_disk_file(const std::string& path, std::string* why) {
    // Never O_CREAT or O_TRUNC, and read-only whatever the caller asks: the game only reads,
    // and an installed map without write permission must still load. O_NONBLOCK keeps a
    // FIFO in the map's place from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(why, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(why, std::strerror(err));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return fail(why, std::strerror(EISDIR));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    const std::size_t size = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    return std::make_shared<FileStream>(fd, size);
}

}  // namespace

int register_embedded_file(const char* name, const std::uint8_t* data, int size) {
    if (name == nullptr || size < 0 || (data == nullptr && size > 0)) return 0;
    if (find_embedded(name) != nullptr) return 0;
    registry().push_back(EmbeddedFile{name, data, static_cast<std::size_t>(size)});
    return 1;
}

StreamRef open_file_stream(const std::string& path, bool readable, bool writable,
                           std::string* why) {
    // Every stream reads; `readable` asks for nothing more.
    (void)readable;
    const std::size_t separator = path.find("::");
    if (separator == std::string::npos) return open_disk_file(path, why);

    std::string protocol = path.substr(0, separator);
    for (char& c : protocol) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string_view name = std::string_view(path).substr(separator + 2);
    if (protocol != "incbin") return fail(why, "Unknown protocol \"" + protocol + "\"");
    if (writable) return fail(why, "Embedded files are read-only");
    const EmbeddedFile* file = find_embedded(name);
    if (file == nullptr) return fail(why, "No embedded file of that name");
    return std::make_shared<MemoryStream>(file->data, file->size);
}

bool stream_at_end(const StreamRef& stream) { return !stream || stream->at_end(); }

std::string read_text_line(const StreamRef& stream) {
    std::string line;
    if (!stream) return line;
    if (auto* lines = dynamic_cast<LineStream*>(stream.get())) {
        lines->read_line(line);
        return line;
    }
    // Any other stream: byte by byte through its own read.
    std::uint8_t c = 0;
    while (stream->read(&c, 1) == 1) {
        if (c == '\n' || c == '\0') break;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

std::vector<std::uint8_t> read_whole_file(const std::string& path, std::size_t max_bytes) {
    std::vector<std::uint8_t> bytes;
    StreamRef stream = open_file_stream(path, true, false);
    if (!stream) return bytes;
    std::uint8_t chunk[16 * 1024];
    for (;;) {
        const std::size_t got = stream->read(chunk, sizeof chunk);
        if (got == 0) break;
        if (bytes.size() + got > max_bytes) return {};
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

}  // namespace platform
