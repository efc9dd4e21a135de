// Little-endian numbers and byte strings, as the replay file and the network messages lay
// them out: a writer that appends, and a reader that checks every read against what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

class ByteWriter {
public:
    void Bytes(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void Bytes(std::span<const std::uint8_t> s) { out_.insert(out_.end(), s.begin(), s.end()); }
    // The low `size` bytes of `value`, lowest first.
    void Unsigned(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::vector<std::uint8_t>& out() { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

// Reads what ByteWriter wrote. A read that runs past the end takes nothing and says false.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - at_; }
    std::size_t at() const { return at_; }
    bool Unsigned(std::uint64_t& value, int size) {
        if (left() < static_cast<std::size_t>(size)) return false;
        value = 0;
        for (int i = 0; i < size; ++i) value |= static_cast<std::uint64_t>(bytes_[at_ + i]) << (8 * i);
        at_ += static_cast<std::size_t>(size);
        return true;
    }
    // A number of T's own size.
    template <typename T>
    bool Number(T& value) {
        std::uint64_t v = 0;
        if (!Unsigned(v, sizeof(T))) return false;
        value = static_cast<T>(v);
        return true;
    }
    bool Bytes(std::size_t size, std::span<const std::uint8_t>& out) {
        if (left() < size) return false;
        out = bytes_.subspan(at_, size);
        at_ += size;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace platform
