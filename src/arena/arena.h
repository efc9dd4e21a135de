// The arena of one match: the grid of blocks read from a map file, and its drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arena/solid_index.h"
#include "platform/image.h"

// One 25x25 cell of the arena. Frame 0 is a solid block; every other frame is passable.
struct TBlock {
    int x = 0;      // top-left corner of the cell, pixels
    int y = 0;
    int frame = 0;  // the map character's digit value minus 1; may be outside 0..3
};

class TArena;
using TArenaRef = std::shared_ptr<TArena>;

class TArena {
public:
    static constexpr int kCellSize = 25;
    static constexpr int kRowWrap = 800;  // x at which a row of cells wraps
    static constexpr int kSolidFrame = 0;
    static constexpr int kBlockFrames = 4;

    platform::ImageRef block_image;
    std::vector<TBlock> blocks;  // one per map character, in file order
    SolidIndex solid_index;      // the solid blocks of `blocks`, filed by position

    virtual ~TArena() = default;

    // An arena with the block image from `block_image_path` and the blocks of
    // `map_file_name`. When the map file cannot be opened the arena has no blocks and
    // `error`, when given, names the file and the reason; otherwise it is left empty.
    static TArenaRef Create(const std::string& map_file_name, const std::string& block_image_path,
                            std::string* error = nullptr);

    // Loads the block image, cut into its four 25x25 cells; releases the one it replaces.
    virtual void SetImage(const std::string& path);
    // Replaces the blocks with those of the map file: every byte but LF, CR and NUL is one
    // cell, laid 32 to a row whatever the lines. Returns false, with the reason in `error`,
    // when the file cannot be opened; every content is accepted.
    virtual bool Load(const std::string& map_file_name, std::string* error = nullptr);
    // Draws every block of frame 0..3 in list order; other blocks keep their cell unseen.
    virtual void Draw();

    // The frame a map character gives: its digit value minus 1, -1 for a non-digit.
    static int FrameFor(unsigned char character);
};
