/*
 * Builds, once per arena, a grid map of the cells a tank can stand on and the moves between them,
 * then answers route and fit questions from it. The constructor fills solid_, then node_ from
 * solid_, then diagonals_ from node_ and Drives, so that order matters: Fits and Drives read
 * solid_, and Neighbours reads node_ and diagonals_. Distances runs breadth-first over Neighbours,
 * NodeNear and CellAt map pixels to cells, and Fits is the pixel overlap test under all of it.
 */
#include "computer/ground.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "combat/heading.h"
#include "platform/image.h"

namespace computer {

namespace {

constexpr int kCell = TArena::kCellSize;
// How far a tank's picture reaches from its centre at any heading, with a pixel to spare.
constexpr int kTankReach = 37;

// The diagonal neighbours, in the order of the bits of a node's diagonals.
constexpr int kDiagonals[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

}  // namespace

int Chebyshev(Spot a, Spot b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

int Distance(Spot a, Spot b) {
    // Truncates toward zero: an offset of 3 and 4 gives 5, an offset of 1 and 1 gives 1.
    const double dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

Ground::Ground(const TArena& arena, const platform::ImageRef& tank_image, int speed)
    : block_image_(arena.block_image), tank_image_(tank_image), speed_(speed) {
    for (const TBlock& block : arena.blocks) {
        // Only blocks drawn with the solid frame count; any other block leaves its cell free.
        if (block.frame != TArena::kSolidFrame) continue;
        const int cell = CellAt(block.x, block.y);
        // A block whose position lies off the display is ignored.
        if (cell >= 0) solid_[cell] = true;
    }
    for (int cell = 0; cell < kCells; ++cell) {
        const int column = cell % kColumns;
        const int row = cell / kColumns;
        // Border cells are never nodes; an inner cell is one only when none of the nine cells
        // around and including it is solid.
        bool clear = column >= 1 && column < kColumns - 1 && row >= 1 && row < kRows - 1;
        for (int v = -1; v <= 1 && clear; ++v) {
            for (int u = -1; u <= 1 && clear; ++u) clear = !Solid(column + u, row + v);
        }
        node_[cell] = clear;
    }
    // A diagonal between two nodes whose side cells are nodes too runs over free cells
    // only; any other is driven with the overlap test first.
    for (int cell = 0; cell < kCells; ++cell) {
        if (!node_[cell]) continue;
        const int column = cell % kColumns;
        const int row = cell / kColumns;
        for (int d = 0; d < 4; ++d) {
            const int u = kDiagonals[d][0], v = kDiagonals[d][1];
            auto node_at = [&](int c, int r) {
                return c >= 0 && r >= 0 && c < kColumns && r < kRows && node_[r * kColumns + c];
            };
            if (!node_at(column + u, row + v)) continue;
            const int other = (row + v) * kColumns + column + u;
            // Free side cells need no test; otherwise the drive is played in both directions,
            // since the headings are opposite and the turned picture can meet blocks one way and
            // not the other.
            if ((node_at(column + u, row) && node_at(column, row + v)) ||
                (Drives(SpotOf(cell), SpotOf(other)) && Drives(SpotOf(other), SpotOf(cell)))) {
                diagonals_[cell] |= static_cast<std::uint8_t>(1 << d);
            }
        }
    }
}

bool Ground::Drives(Spot from, Spot to) const {
    int x = from.x, y = from.y;
    while (x != to.x || y != to.y) {
        // The heading is taken afresh from what remains of the way, and the tank is tested before
        // and after each step at it, so a change of heading is tested in place before moving on.
        const float angle = heading::AngleOf(heading::Towards(to.x - x, to.y - y));
        if (!Fits(tank_image_, x, y, angle)) return false;
        // Each axis steps speed_ toward its target until reached: from (0,0) to (8,4) at speed 2,
        // two diagonal steps reach (4,4), then two go along x.
        const int sx = (to.x > x) - (to.x < x);
        const int sy = (to.y > y) - (to.y < y);
        x += sx * speed_;
        y += sy * speed_;
        if (!Fits(tank_image_, x, y, angle)) return false;
    }
    return true;
}

Spot Ground::SpotOf(int cell) {
    const int x = kCell * (cell % kColumns) + kCell / 2;
    const int y = kCell * (cell / kColumns) + kCell / 2;
    // Rounds an odd centre up: 37 becomes 38, 38 stays 38.
    return Spot{x + (x & 1), y + (y & 1)};
}

int Ground::CellAt(int x, int y) {
    if (x < 0 || y < 0 || x >= kCell * kColumns || y >= kCell * kRows) return -1;
    return (y / kCell) * kColumns + x / kCell;
}

int Ground::NodeNear(Spot at) const {
    int best = -1, best_distance = 0;
    for (int v = -2; v <= 2; ++v) {
        for (int u = -2; u <= 2; ++u) {
            const int cell = CellAt(at.x + u * kCell, at.y + v * kCell);
            if (!IsNode(cell)) continue;
            const int d = Chebyshev(at, SpotOf(cell));
            // Strict less keeps the first of equal distances in the scan, top row first, left to
            // right.
            if (best < 0 || d < best_distance) {
                best = cell;
                best_distance = d;
            }
        }
    }
    return best;
}

bool Ground::Solid(int column, int row) const {
    if (column < 0 || row < 0 || column >= kColumns || row >= kRows) return false;
    return solid_[row * kColumns + column];
}

int Ground::Neighbours(int cell, std::array<int, 8>& out) const {
    const int column = cell % kColumns;
    const int row = cell / kColumns;
    auto node_at = [&](int u, int v) {
        const int c = column + u, r = row + v;
        return c >= 0 && r >= 0 && c < kColumns && r < kRows && node_[r * kColumns + c];
    };
    int count = 0;
    for (int v = -1; v <= 1; ++v) {
        for (int u = -1; u <= 1; ++u) {
            if ((u == 0 && v == 0) || !node_at(u, v)) continue;
            if (u != 0 && v != 0 && !(diagonals_[cell] & (1 << ((v > 0) * 2 + (u > 0))))) continue;
            out[count++] = (row + v) * kColumns + column + u;
        }
    }
    return count;
}

// A drive step covers as many pixels diagonally as straight, so every way between two
// neighbouring nodes takes about the same frames: plain breadth-first steps.
void Ground::Distances(int from, std::vector<int>& out, Spot away_from, int keep_off) const {
    out.assign(kCells, kFar);
    // A start that is not a node leaves every cell at kFar.
    if (!IsNode(from)) return;
    std::deque<int> open{from};
    out[from] = 0;
    std::array<int, 8> next{};
    while (!open.empty()) {
        const int cell = open.front();
        open.pop_front();
        const int n = Neighbours(cell, next);
        for (int i = 0; i < n; ++i) {
            // Each cell is set once, when first reached; breadth-first order makes that its fewest
            // steps.
            if (out[next[i]] != kFar) continue;
            // Only neighbours are kept off, so the start itself is searched from even inside the
            // zone.
            if (keep_off > 0 && Chebyshev(SpotOf(next[i]), away_from) < keep_off) continue;
            out[next[i]] = out[cell] + 1;
            open.push_back(next[i]);
        }
    }
}

bool Ground::Fits(const platform::ImageRef& tank_image, int x, int y, float angle) const {
    // A centre within 37 pixels of any edge fails before any block is tested.
    if (x - kTankReach < 0 || y - kTankReach < 0 || x + kTankReach >= kCell * kColumns ||
        y + kTankReach >= kCell * kRows) {
        return false;
    }
    // Only solid cells in the square the picture can reach are overlap-tested, each block placed
    // at its cell's top-left corner.
    for (int row = (y - kTankReach) / kCell; row <= (y + kTankReach) / kCell; ++row) {
        for (int column = (x - kTankReach) / kCell; column <= (x + kTankReach) / kCell; ++column) {
            if (!Solid(column, row)) continue;
            if (platform::images_overlap_transformed(tank_image, x, y, 0, angle, 1.0f, 1.0f,
                                                     block_image_, kCell * column, kCell * row,
                                                     TArena::kSolidFrame, 0.0f, 1.0f, 1.0f)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace computer
