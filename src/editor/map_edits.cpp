#include "editor/map_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "world/map_file.h"
#include "world/minimap.h"
#include "world/world_layer.h"

namespace kw {

void set_tile_and_blocked(WorldLayer& game, int32_t x, int32_t y, int32_t kind) {
    MapGrid& grid = game.map_grid;
    if (!grid.in_map(x, y)) return;
    grid.set_tile(x, y, kind);
    grid.set_blocked(x, y, game.tiles.tile_types[static_cast<size_t>(tile_kind_of(kind))].passable ? 0 : 1);
}

void set_map_tile(WorldLayer& game, int32_t x, int32_t y, int32_t kind) {
    if (!game.map_grid.in_map(x, y)) return;
    set_tile_and_blocked(game, x, y, kind);
    repaint_minimap_tile(game, x, y);
}

namespace {

// How many single-cell repaints cost as much as one full build of the
// minimap. A build paints each of its boxes once; a cell's repaint paints
// again every box within reach of the cell's box (boxes overlap their
// neighbours), each box averaging the same block of tiles in both. On cells
// finer than a pixel a build works out every pixel of the picture, a cell's
// repaint the few around its box.
size_t minimap_cells_worth_a_build(const WorldLayer& game) {
    const MapExtent& e = game.extent;
    const float cw = e.minimap_cell_width, ch = e.minimap_cell_height;
    if (!(cw > 0.0f) || !(ch > 0.0f)) return SIZE_MAX;  // nothing is painted
    const double mw = game.minimap.minimap_width, mh = game.minimap.minimap_height;
    if (minimap_cells_below_pixel(e)) return static_cast<size_t>(std::max(1.0, mw * mh / 9.0));
    const double d = std::hypot(mw, mh);
    const double aspect = game.tiles.tile_aspect;
    const double step_x = std::max(1.0, game.map_grid.width * aspect / d);
    const double step_y = std::max(1.0, game.map_grid.height * aspect / d);
    const double boxes = game.map_grid.width / step_x * (game.map_grid.height / step_y);
    const double reach = std::ceil((std::round(cw) + 1.0) / cw + (std::round(ch) + 1.0) / ch) + 2.0;
    const double per_cell = (2.0 * reach + 1.0) * (2.0 * reach + 1.0);
    return static_cast<size_t>(std::max(1.0, boxes / per_cell));
}

}  // namespace

void repaint_minimap_cells(WorldLayer& game, std::span<const CellChange> cells) {
    if (cells.size() > minimap_cells_worth_a_build(game)) {
        build_minimap_image(game);
        return;
    }
    for (const CellChange& c : cells) repaint_minimap_tile(game, c.x, c.y);
}

std::vector<CellChange> connected_cells(const WorldLayer& game, int32_t x, int32_t y, size_t limit) {
    const MapGrid& grid = game.map_grid;
    std::vector<CellChange> found;
    if (!grid.in_map(x, y)) return found;
    const int32_t kind = tile_kind_of(grid.tile(x, y));
    const size_t w = static_cast<size_t>(grid.width);
    std::vector<uint8_t> seen(w * static_cast<size_t>(grid.height), 0);
    auto take = [&](int32_t cx, int32_t cy) {
        if (!grid.in_map(cx, cy)) return;
        uint8_t& s = seen[static_cast<size_t>(cy - 1) * w + static_cast<size_t>(cx - 1)];
        if (s || tile_kind_of(grid.tile(cx, cy)) != kind) return;
        s = 1;
        found.push_back(CellChange{cx, cy, grid.tile(cx, cy), grid.tile(cx, cy)});
    };
    take(x, y);
    // The list found so far is the queue: breadth first, each cell once.
    for (size_t head = 0; head < found.size(); ++head) {
        if (found.size() > limit) return {};
        const int32_t cx = found[head].x, cy = found[head].y;
        take(cx - 1, cy);
        take(cx + 1, cy);
        take(cx, cy - 1);
        take(cx, cy + 1);
    }
    if (found.size() > limit) return {};
    return found;
}

void EditHistory::record(const CellChange& change) {
    // A stroke that never ends is cut into pieces the history can hold.
    if (open_ && current_.size() >= max_cells) end_stroke();
    if (!open_) {
        current_.clear();
        open_ = true;
    }
    current_.push_back(change);
}

void EditHistory::end_stroke() {
    if (!open_) return;
    open_ = false;
    if (current_.empty()) return;
    undone_.clear();
    cells_ += current_.size();
    done_.push_back(Entry{++last_id_, std::move(current_)});
    current_ = Stroke{};
    while (done_.size() > 1 && (done_.size() > max_strokes || cells_ > max_cells)) {
        // Undo can go back no further than the grid this stroke left.
        base_ = done_.front().id;
        cells_ -= done_.front().cells.size();
        done_.erase(done_.begin());
    }
}

bool EditHistory::undo(WorldLayer& game) {
    end_stroke();
    if (done_.empty()) return false;
    Entry s = std::move(done_.back());
    done_.pop_back();
    cells_ -= s.cells.size();
    for (auto it = s.cells.rbegin(); it != s.cells.rend(); ++it) set_tile_and_blocked(game, it->x, it->y, it->before);
    repaint_minimap_cells(game, s.cells);
    undone_.push_back(std::move(s));
    return true;
}

bool EditHistory::redo(WorldLayer& game) {
    end_stroke();
    if (undone_.empty()) return false;
    Entry s = std::move(undone_.back());
    undone_.pop_back();
    for (const CellChange& c : s.cells) set_tile_and_blocked(game, c.x, c.y, c.after);
    repaint_minimap_cells(game, s.cells);
    cells_ += s.cells.size();
    done_.push_back(std::move(s));
    return true;
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
    current_.clear();
    open_ = false;
    cells_ = 0;
    base_ = ++last_id_;
}

}  // namespace kw
