// Reading what platform_scene_program prints, for the display's window and full-screen tests.
#pragma once

#include <sstream>
#include <string>

#include "xserver.h"

// The sum of the counts in the program's "hit <code> <n>" lines for `code`.
inline int hits_of(const xtest::Process& p, int code) {
    std::istringstream lines(p.stdout_text());
    std::string word;
    int c = 0, n = 0, total = 0;
    while (lines >> word) {
        if (word == "hit" && lines >> c >> n && c == code) total += n;
    }
    return total;
}

// True when the program printed exactly `line` as one of its lines.
inline bool has_line(const xtest::Process& p, const std::string& line) {
    return ("\n" + p.stdout_text()).find("\n" + line + "\n") != std::string::npos;
}
