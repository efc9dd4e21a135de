// Map files for tests and benchmarks: writing map n into a directory, as the game looks for
// it, and reading a map file back.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace mapfiles {

// The path of map n in `dir`.
inline std::string path(const std::string& dir, int n) {
    return dir + "/map" + std::to_string(n) + ".txt";
}

// Writes `bytes` as map n in `dir`, exactly as given (no line-end translation), and returns
// the file's path.
inline std::string write(const std::string& dir, int n, std::string_view bytes) {
    const std::string file = path(dir, n);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// An open field walled round: solid blocks along the four edges of the 32 x 24 cells and
// nothing inside, so the tanks meet soon. The network tests and benchmarks play on it.
inline std::string walled_field() {
    std::string map;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 32; ++col) map += (row == 0 || row == 23 || col == 0 || col == 31) ? '1' : ' ';
        map += '\n';
    }
    return map;
}

// The bytes of the map file at `file`; empty when it cannot be read.
inline std::string bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The map's cells in order, line ends (and the zero bytes the reader skips) dropped.
inline std::string cells(const std::string& file) {
    std::string cells;
    for (const char c : bytes(file)) {
        if (c != '\n' && c != '\r' && c != '\0') cells += c;
    }
    return cells;
}

}  // namespace mapfiles
