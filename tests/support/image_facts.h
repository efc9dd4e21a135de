// The eight images as the game ships and loads them, one row each: the facts that the asset,
// combat and flow tests read from here instead of stating them again.
#pragma once

#include <string>
#include <string_view>

namespace image_facts {

struct Facts {
    const char* file;  // in src/assets; the game opens "incbin::" + file
    int file_width, file_height;
    bool cells;    // loaded as four 25x25 cells with load_image_cells
    bool centred;  // its handle put at the centre after loading
    int width, height, frames;  // of one frame, as loaded
    float handle_x, handle_y;   // as loaded (and centred)
};

inline constexpr Facts kImages[] = {
    {"block.png", 100, 25, true, false, 25, 25, 4, 0.0f, 0.0f},
    {"green.png", 50, 50, false, true, 50, 50, 1, 25.0f, 25.0f},
    {"red.png", 50, 50, false, true, 50, 50, 1, 25.0f, 25.0f},
    {"s_green.png", 16, 16, false, false, 16, 16, 1, 0.0f, 0.0f},
    {"s_red.png", 16, 16, false, false, 16, 16, 1, 0.0f, 0.0f},
    {"bang.png", 100, 100, false, true, 100, 100, 1, 50.0f, 50.0f},
    {"g_bullet.png", 16, 16, false, true, 16, 16, 1, 8.0f, 8.0f},
    {"r_bullet.png", 16, 16, false, true, 16, 16, 1, 8.0f, 8.0f},
};

// The row of `file` ("green.png"); the first row for a name not in the table.
inline const Facts& of(std::string_view file) {
    for (const Facts& facts : kImages) {
        if (file == facts.file) return facts;
    }
    return kImages[0];
}

// A test name for a row: the file name without ".png".
inline std::string name(const Facts& facts) {
    const std::string file = facts.file;
    return file.substr(0, file.find('.'));
}

}  // namespace image_facts
