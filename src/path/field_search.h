// The breadth-first search of a distance field, on bit tiles: the grid cut
// into tiles of 8 x 8 cells, each a 64-bit word (bit 8 r + c for the cell in
// row r, column c of the tile), so that a level of the search is a list of
// tiles with the bits of its cells in them, and one step of the search is a
// few shifts a tile. A level of a search over open ground is a diamond,
// whose slanted edges cross a tile in 8 to 15 levels; the cells a level
// reaches and those it reads lie in a few hundred kilobytes, where a byte a
// cell in rows of the map put every cell on a cache line of its own.
//
// A breadth-first search's distances are unique, so the order in which a
// level's tiles are taken up plays no part in what it finds: a new cell
// notes every side the level before reaches it from, and its step is the
// first of them in the order left, right, up, down.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/portable.h"

namespace kw {

// What the search works in, sized to the grid on first use and kept: for
// each tile, on one cache line, its walls (those of the mask, read once and
// then kept up to date), its reached cells, the step of each reached cell as
// two bit planes, and the cells the level under way reaches from each side.
// Between searches every word but the walls is 0.
struct FieldBits {
    struct alignas(64) Tile {
        uint64_t walls, seen, low, high;
        // Cells whose neighbour on the left, right, above, and on any side
        // is on the level under way.
        uint64_t from[4];
    };
    int32_t across = 0, down = 0;  // tiles in a row, rows of tiles
    size_t count = 0;              // tiles, with a margin round the grid's
    std::unique_ptr<Tile[]> tiles;
    // Whether the tiles' walls are those of the mask, kept so as cells are
    // blocked and opened; else the next search reads them from the mask.
    bool walls_known = false;
    int32_t stride = 0;  // of the grid the walls were read from
    struct Entry {
        uint32_t tile;
        uint64_t cells;
    };
    // Room that grows and is never cleared: a level's tiles, the next
    // level's, the tiles the next level may reach.
    template <class T>
    struct Room {
        std::unique_ptr<T[]> at;
        size_t size = 0;
        T* make(size_t n) {
            if (size < n) {
                size = std::max(n, 2 * size);
                at = make_unique_for_overwrite<T[]>(size);
            }
            return at.get();
        }
    };
    Room<Entry> now, next;
    Room<uint32_t> touched;
    // With levels asked for: the reached cells, level by level, the first
    // of level d at every[level_start[d]].
    std::vector<Entry> every;
    std::vector<uint32_t> level_start;
    size_t bytes() const { return count * sizeof(Tile); }
};

// What a search from the target found: the window of its cells and each
// cell's code as a distance field keeps it.
struct FieldFound {
    int32_t farthest = 0;       // the largest distance reached
    bool cut_short = false;     // cells lay at the level limit
    size_t reached = 0;         // cells reached, the target's own included
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the window, in grid columns and rows
};

// What the tiles take for the grid of a mask of `mask_size` bytes.
size_t field_bits_bytes(int32_t stride, size_t mask_size);

// Breadth first from the target over the open cells of the mask (nonzero on
// walls and the edges; a grid of `stride` columns, the first an edge, and
// rows 0 and the last edges), expanding cells nearer than max_level. With
// `levels`, also lists the reached cells' tiles level by level for
// field_distances.
FieldFound field_search(FieldBits& b, const std::vector<uint8_t>& mask, int32_t stride, int32_t target,
                        int32_t max_level, bool levels);
// The codes of the window's cells, row by row from (x0, y0), into `steps`
// (zero, sized to the window): half a byte a cell (0 not reached, 1 to 4 the
// step + 1, 5 the target) or with `quarters` a quarter of a byte (the step).
void field_steps(const FieldBits& b, const FieldFound& f, int32_t target, int32_t stride, bool quarters,
                 std::vector<uint8_t>& steps);
// Every reached cell's distance into `distance` (sized to the window), after
// a search with `levels`.
void field_distances(const FieldBits& b, const FieldFound& f, std::vector<uint16_t>& distance);
// The mask is another: the walls are read again by the next search.
void field_walls_replaced(FieldBits& b);
// A map cell of the mask became blocked or open.
void field_wall_changed(FieldBits& b, int32_t cell, bool blocked);
// Opens the reached cells again, for the next search.
void field_clear(FieldBits& b, const FieldFound& f);

}  // namespace kw
