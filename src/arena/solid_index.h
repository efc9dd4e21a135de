// The solid blocks of an arena, filed by position, so that a probe visits only the blocks
// that can touch it instead of walking the whole list.
#pragma once

#include <cstddef>
#include <vector>

struct TBlock;

// Every block of frame 0, filed in bands of one cell's height and, inside a band, by x. A
// query gives the list indices of the solid blocks whose top-left corner lies in a
// rectangle, in list order, which is the order the game walks them in; blocks outside the
// rectangle are never looked at, so the cost of a query does not grow with the blocks far
// from it. The index is a snapshot: it belongs to the block list it was built from.
class SolidIndex {
public:
    // Files the solid blocks of `blocks`. Called by TArena::Load once the list is filled.
    void Build(const std::vector<TBlock>& blocks);

    // True when the index was built from this very list at its present length. The arena
    // never changes its blocks during a match; a list filled by hand (a test's arena) is
    // caught here and the caller builds again.
    // Defined out of line: TBlock is only declared here.
    bool BuiltFrom(const std::vector<TBlock>& blocks) const;

    // Number of solid blocks, and the list index of the first one (meaningless when none).
    int solid_count() const { return solid_count_; }
    int first_solid() const { return first_solid_; }

    // Appends to `out`, in increasing list order, the list index of every solid block with
    // left <= x <= right and top <= y <= bottom. `out` is cleared first.
    void Query(int left, int top, int right, int bottom, std::vector<int>& out) const;

private:
    struct Entry {
        int x;
        int y;
        int index;  // into the block list
    };
    struct Band {
        int band;          // floor(y / cell height)
        std::size_t begin; // range in entries_, sorted by x, then list index
        std::size_t end;
    };

    std::vector<Entry> entries_;
    std::vector<Band> bands_;  // sorted by band
    int solid_count_ = 0;
    int first_solid_ = 0;
    bool built_ = false;
    const TBlock* source_ = nullptr;
    std::size_t source_size_ = 0;
};
