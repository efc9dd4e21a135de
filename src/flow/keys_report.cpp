// brakmoor --keys.
#include "flow/keys_report.h"

#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"

// The heading has three cases: keys from a file, the defaults because of an error, or the defaults
// because no file was found, naming the path or the lack of a home.
int print_keys(const KeysInForce& keys, std::ostream& out) {
    if (!keys.file.empty()) {
        out << "Keys from " << keys.file << "\n";
    } else if (!keys.error.empty()) {
        out << "Keys: the defaults, since " << keys.error << "\n";
    } else {
        const std::string path = platform::config_file_path("keys.conf");
        out << "Keys: the defaults (" << (path.empty() ? std::string("no home directory to look in")
                                                       : "there is no " + path)
            << ")\n";
    }

    struct Row {
        const char* tank;
        const char* action;
        int code;
    };
    const std::vector<Row> rows = {
        {"green", "turn-left", keys.keys.green.left}, {"green", "turn-right", keys.keys.green.right},
        {"green", "drive", keys.keys.green.forward},  {"green", "fire", keys.keys.green.fire},
        {"red", "turn-left", keys.keys.red.left},     {"red", "turn-right", keys.keys.red.right},
        {"red", "drive", keys.keys.red.forward},      {"red", "fire", keys.keys.red.fire},
    };
    // The codes keep the rows' order, so labels[i] is the label of rows[i].
    std::vector<int> codes;
    for (const Row& r : rows) codes.push_back(r.code);
    std::vector<std::string> labels;
    std::string why;
    // When no labels can be had, `why` says why, and only the position names are printed.
    const bool have_labels = platform::key_labels(codes, labels, why);
    out << "Keys are named by their place, as a US keyboard labels it";
    if (have_labels) {
        out << "; then what your keyboard prints on it.\n";
    } else {
        out << ".\nWhat your keyboard prints on them needs an X display: " << why << ".\n";
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // std::left stays in force, so the tank and action fill fixed columns of 6 and 11
        // characters.
        out << std::left << std::setw(6) << rows[i].tank << std::setw(11) << rows[i].action
            << platform::key_position_name(rows[i].code);
        if (have_labels) {
            const std::string name = platform::key_position_name(rows[i].code);
            // Position names are padded to 14 columns, with at least one space: "Z" gets 13 and a
            // name of 14 or more gets 1.
            out << std::string(name.size() < 14 ? 14 - name.size() : 1, ' ')
                << (labels[i].empty() ? std::string("(prints no character)") : "\"" + labels[i] + "\"");
        }
        out << "\n";
    }
    return platform::exit_status::ok;
}
