// The computer player's map of an arena: the cells a tank can stand on, the ways between
// them, and whether a tank fits at a place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "arena/arena.h"
#include "platform/image.h"

namespace computer {

// A tank's centre, screen pixels.
struct Spot {
    int x = 0;
    int y = 0;
    bool operator==(const Spot&) const = default;
};

// The larger of the distances along the two axes: how many drive steps of 2 pixels,
// times 2, a tank needs from one spot to the other on open ground.
int Chebyshev(Spot a, Spot b);
// The straight-line distance, in whole pixels.
int Distance(Spot a, Spot b);

class Ground {
public:
    static constexpr int kColumns = 32;  // the cells on the display
    static constexpr int kRows = 24;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kFar = 1 << 20;  // the distance of a node no way leads to

    // The ground of `arena` for a tank with `tank_image` stepping `speed` pixels per axis.
    Ground(const TArena& arena, const platform::ImageRef& tank_image, int speed);

    // A node is a cell whose block of 3x3 cells lies on the display and holds no solid
    // block. A tank of 50x50 pixels standing at its spot fits at every heading (turned by
    // 45 degrees it reaches 36 pixels from its centre), and drives to a neighbouring node
    // without touching a block.
    bool IsNode(int cell) const { return cell >= 0 && cell < kCells && node_[cell]; }
    // Where a tank stands on a cell: its centre, moved to the even pixel, as a tank only
    // ever stands on even pixels (it starts on them and steps 2 at a time).
    static Spot SpotOf(int cell);
    // The cell that holds a pixel, or -1 off the display.
    static int CellAt(int x, int y);
    // The node whose spot lies nearest `at` (along the larger axis), within two cells of
    // the cell holding it; -1 for none.
    int NodeNear(Spot at) const;
    // Whether the cell at (column, row) holds a solid block; false off the display.
    bool Solid(int column, int row) const;
    // The nodes a tank on node `cell` drives to directly: the eight around it, a diagonal
    // one only when the drive there touches no block. Returns their count.
    int Neighbours(int cell, std::array<int, 8>& out) const;
    // Steps over the nodes from node `from` to every cell; kFar where no way leads. Nodes
    // whose spot lies within `keep_off` pixels of `away_from` along both axes are not
    // driven through (the other tank stands there).
    void Distances(int from, std::vector<int>& out, Spot away_from = {}, int keep_off = 0) const;

    // Whether `tank_image` turned to `angle` with its centre at (x, y) lies on the display
    // and meets no solid block, by the overlap test the tank's own probes make.
    bool Fits(const platform::ImageRef& tank_image, int x, int y, float angle) const;

    // Whether the tank drives from `from` straight to `to`, turned as it goes, touching no
    // block on the way.
    bool Drives(Spot from, Spot to) const;

private:
    platform::ImageRef block_image_;
    platform::ImageRef tank_image_;
    int speed_;
    std::array<bool, kCells> solid_{};
    std::array<bool, kCells> node_{};
    // Per node, one bit for each diagonal neighbour it drives to: up-left, up-right,
    // down-left, down-right.
    std::array<std::uint8_t, kCells> diagonals_{};
};

}  // namespace computer
