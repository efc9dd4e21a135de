// The CPU time another process has used, for the real backend's benchmarks that count the
// X server's or the game's own share.
#pragma once

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// CPU seconds the process `pid` has used so far (user and system), from /proc.
inline double process_cpu_seconds(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) {
            system = std::stod(field);
            break;
        }
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
