/*
 * Files each solid block of a block list for rectangle queries. Build records every frame-0
 * block's corner and list index, sorts these entries by band (one cell of height), then x, then
 * index, and marks each band's run of entries. Query finds the first band at or below the top with
 * a binary search, and inside each band the first x at or after the left. It keeps the entries
 * within the rectangle and returns their indices sorted back into list order. BuiltFrom ties the
 * index to the list's address and length at build time.
 */
#include "arena/solid_index.h"

#include <algorithm>

#include "arena/arena.h"

namespace {

// Bands are one cell high, so a probe of a tank or a bullet spans at most four of them.
constexpr int kBandHeight = TArena::kCellSize;

// Worked numbers: y = 30 gives band 1, y = -1 gives -((0) / 25) - 1 = -1, y = -25 gives -1, and y
// = -26 gives -(25 / 25) - 1 = -2.
int band_of(int y) {
    // Floor division: a block filled in by hand may sit above the display.
    return y >= 0 ? y / kBandHeight : -((-(y + 1)) / kBandHeight) - 1;
}

}  // namespace

// Only the address and length are compared, not the blocks' frames or positions, so a list moved
// by reallocation or resized reads as not built from.
bool SolidIndex::BuiltFrom(const std::vector<TBlock>& blocks) const {
    return built_ && source_ == blocks.data() && source_size_ == blocks.size();
}

void SolidIndex::Build(const std::vector<TBlock>& blocks) {
    entries_.clear();
    bands_.clear();
    solid_count_ = 0;
    first_solid_ = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const TBlock& block = blocks[i];
        if (block.frame != TArena::kSolidFrame) continue;
        // Blocks are walked in increasing index, so the first solid one met is the lowest. With no
        // solid blocks it stays 0.
        if (solid_count_ == 0) first_solid_ = static_cast<int>(i);
        ++solid_count_;
        entries_.push_back(Entry{block.x, block.y, static_cast<int>(i)});
    }
    // Band first keeps each band's entries together. Within a band, x order is what Query's
    // lower_bound on left needs. The index tie-break fixes the order for blocks sharing a corner.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        const int band_a = band_of(a.y);
        const int band_b = band_of(b.y);
        if (band_a != band_b) return band_a < band_b;
        if (a.x != b.x) return a.x < b.x;
        return a.index < b.index;
    });
    // After the sort a band's entries are contiguous: a new Band opens when the band number
    // changes, and its end follows each entry. Example: bands 0, 0, 2 give {0: [0,2)} and {2:
    // [2,3)}.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int band = band_of(entries_[i].y);
        if (bands_.empty() || bands_.back().band != band) {
            bands_.push_back(Band{band, i, i});
        }
        bands_.back().end = i + 1;
    }
    built_ = true;
    source_ = blocks.data();
    source_size_ = blocks.size();
}

void SolidIndex::Query(int left, int top, int right, int bottom, std::vector<int>& out) const {
    out.clear();
    // An inverted rectangle leaves out empty.
    if (left > right || top > bottom) return;
    const int last_band = band_of(bottom);
    // Rows without solid blocks have no Band, so they cost nothing to skip.
    auto band = std::lower_bound(bands_.begin(), bands_.end(), band_of(top),
                                 [](const Band& b, int value) { return b.band < value; });
    for (; band != bands_.end() && band->band <= last_band; ++band) {
        const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(band->begin);
        const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(band->end);
        // A band covers 25 pixel rows, so y is still checked below. With top = 30, band 1 holds y
        // = 25, which is left out.
        auto entry = std::lower_bound(first, end, left,
                                      [](const Entry& e, int value) { return e.x < value; });
        for (; entry != end && entry->x <= right; ++entry) {
            if (entry->y >= top && entry->y <= bottom) out.push_back(entry->index);
        }
    }
    // Each band comes out sorted by x; the game walks blocks in list order.
    std::sort(out.begin(), out.end());
}
