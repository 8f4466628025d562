// Changing a map's tiles in the editor: cells with their blocked values and
// their minimap pixels, lines of cells between two mouse positions, the
// connected cells of one kind that a fill takes, and the strokes that undo
// and redo take back and repeat.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kw {

struct WorldLayer;

// Sets the kind of map cell (x, y) and what follows from it at once: its
// blocked value and its pixels on the minimap picture.
void set_map_tile(WorldLayer& game, int32_t x, int32_t y, int32_t kind);
// The same without the minimap, for changes of many cells that repaint it
// once when they are all made (repaint_minimap_cells).
void set_tile_and_blocked(WorldLayer& game, int32_t x, int32_t y, int32_t kind);

// The cells from (x0, y0) to (x1, y1), both included, each a side step
// (one of x or y changes by one) from the one before, keeping close to the
// straight line: a stroke painted with them has no gaps, not even at the
// corners of diagonal runs.
template <class Visit>
void walk_tile_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit) {
    const int64_t dx = x1 > x0 ? int64_t{x1} - x0 : int64_t{x0} - x1;
    const int64_t dy = y1 > y0 ? int64_t{y1} - y0 : int64_t{y0} - y1;
    const int32_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int32_t x = x0, y = y0;
    visit(x, y);
    // Steps along x and y interleaved by comparing how far each has come,
    // as fractions of its whole run (cross-multiplied to stay in integers).
    for (int64_t ix = 0, iy = 0; ix < dx || iy < dy;) {
        if ((1 + 2 * ix) * dy < (1 + 2 * iy) * dx) {
            x += sx;
            ++ix;
        } else {
            y += sy;
            ++iy;
        }
        visit(x, y);
    }
}

struct CellChange {
    int32_t x, y;
    int32_t before, after;
};

// The changes of one press of the left button, in the order they were made.
using Stroke = std::vector<CellChange>;

// Paints the minimap picture again after the kinds of these cells changed:
// cell by cell for a few, the whole picture in one pass for more than a
// repaint of each would cost. Either way the picture is the one a full
// build gives.
void repaint_minimap_cells(WorldLayer& game, std::span<const CellChange> cells);

// The cells 4-connected to (x, y) whose kinds (as tile_kind_of reads them)
// are that of (x, y), (x, y) first; empty when (x, y) is off the map or
// there are more than `limit`.
std::vector<CellChange> connected_cells(const WorldLayer& game, int32_t x, int32_t y, size_t limit);

class EditHistory {
public:
    // Strokes kept for undo at the most, and cells over all of them; older
    // strokes are forgotten beyond that.
    static constexpr size_t max_strokes = 1000;
    static constexpr size_t max_cells = 8u * 1024u * 1024u;

    // Records a change of the stroke in progress (one is begun if none is).
    void record(const CellChange& change);
    // Ends the stroke in progress; a stroke that changed nothing is dropped.
    void end_stroke();
    bool stroke_open() const { return open_; }
    // The stroke in progress has changed a cell.
    bool stroke_changed() const { return open_ && !current_.empty(); }
    // Take back or repeat the last whole stroke, with one repaint of the
    // minimap; false when there is none.
    bool undo(WorldLayer& game);
    bool redo(WorldLayer& game);
    // Forgets every stroke: the grid as it is now is the history's base.
    void clear();
    size_t undo_depth() const { return done_.size(); }
    size_t redo_depth() const { return undone_.size(); }
    // A number for the grid as the strokes have left it (the stroke in
    // progress not counted): the same number again after undo and redo
    // bring the grid back, a new one after a new stroke or a clear.
    uint64_t state() const { return done_.empty() ? base_ : done_.back().id; }

private:
    struct Entry {
        uint64_t id;
        Stroke cells;
    };
    std::vector<Entry> done_, undone_;
    Stroke current_;
    bool open_ = false;
    size_t cells_ = 0;
    uint64_t last_id_ = 1;
    uint64_t base_ = 1;  // the grid below the oldest stroke kept
};

}  // namespace kw
