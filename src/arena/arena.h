// The arena of one match: the grid of blocks read from a map file, and its drawing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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
    static constexpr int kRowCells = kRowWrap / kCellSize;
    static constexpr int kSolidFrame = 0;
    static constexpr int kBlockFrames = 4;
    // The largest map a replay holds and a network match carries. A map file may be larger
    // (every content is a map), but no arena anyone plays comes near it: the display holds
    // 768 cells. A replay's check plays every frame on its map, so the bound keeps the
    // worst file a stranger can send short to check.
    static constexpr std::size_t kMaxMapBytes = 64 * 1024;

    platform::ImageRef block_image;
    // One per map character, in file order: block i sits in cell (i mod 32, i div 32).
    std::vector<TBlock> blocks;

    virtual ~TArena() = default;

    // The game's one block image, embedded in the program.
    static constexpr const char* kBlockImagePath = "incbin::block.png";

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
    // Replaces the blocks with one cell for every byte of `cells` but LF, CR and NUL, laid
    // 32 to a row: what Load does with a map file's bytes.
    void Lay(const std::string& cells);
    // Draws every block of frame 0..3 in list order; other blocks keep their cell unseen,
    // and rows below the display are not drawn at all.
    virtual void Draw();

    // The first solid block in list order, or null when there is none. Found when the
    // blocks are laid, so asking costs nothing however large the map.
    const TBlock* FirstSolidBlock() const;
    // Calls visit(block) for each solid block whose top-left corner lies in the rectangle
    // [left, right] x [top, bottom], in list order. The cells of such blocks are found by
    // arithmetic on the row layout, so blocks elsewhere cost nothing.
    template <typename Visit>
    void ForEachSolidBlockIn(int left, int top, int right, int bottom, Visit&& visit) const;

    // The map file's name as a player can find it: its full path, since the game looks in
    // its working directory, which start-up made the executable's.
    static std::string ShownPath(const std::string& map_file_name);

    // The frame a map character gives: its digit value minus 1, -1 for a non-digit.
    static int FrameFor(unsigned char character);

private:
    // Lays the cells of `cells` after the blocks already laid.
    void Append(const std::string& cells);

    // The index of the first solid block in `blocks`, or blocks' size when there is none.
    // Blocks are laid only by Load and Lay, which keep it.
    std::size_t first_solid_ = 0;
};

namespace arena_detail {
// The first cell whose corner is at or after `pixel`, and the last at or before it.
constexpr int CellAtOrAfter(int pixel) {
    return pixel >= 0 ? (pixel + TArena::kCellSize - 1) / TArena::kCellSize : -(-pixel / TArena::kCellSize);
}
constexpr int CellAtOrBefore(int pixel) {
    return pixel >= 0 ? pixel / TArena::kCellSize : -((-pixel + TArena::kCellSize - 1) / TArena::kCellSize);
}
}  // namespace arena_detail

template <typename Visit>
void TArena::ForEachSolidBlockIn(int left, int top, int right, int bottom, Visit&& visit) const {
    using arena_detail::CellAtOrAfter;
    using arena_detail::CellAtOrBefore;
    const int first_col = std::max(CellAtOrAfter(left), 0);
    const int last_col = std::min(CellAtOrBefore(right), kRowCells - 1);
    const int first_row = std::max(CellAtOrAfter(top), 0);
    const int rows = static_cast<int>((blocks.size() + kRowCells - 1) / kRowCells);
    const int last_row = std::min(CellAtOrBefore(bottom), rows - 1);
    // Row by row, left to right: increasing list indices.
    for (int row = first_row; row <= last_row; ++row) {
        for (int col = first_col; col <= last_col; ++col) {
            const std::size_t i = static_cast<std::size_t>(row) * kRowCells + col;
            if (i >= blocks.size()) return;
            if (blocks[i].frame == kSolidFrame) visit(blocks[i]);
        }
    }
}
