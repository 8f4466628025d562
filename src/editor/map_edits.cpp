#include "editor/map_edits.h"

#include "world/world_layer.h"
#include "world/map_file.h"

namespace kw {

void set_map_tile(WorldLayer& game, int32_t x, int32_t y, int32_t kind) {
    MapGrid& grid = game.map_grid;
    if (!grid.in_map(x, y)) return;
    grid.set_tile(x, y, kind);
    grid.set_blocked(x, y, game.tiles.tile_types[static_cast<size_t>(tile_kind_of(kind))].passable ? 0 : 1);
    repaint_minimap_tile(game, x, y);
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
    for (auto it = s.cells.rbegin(); it != s.cells.rend(); ++it) set_map_tile(game, it->x, it->y, it->before);
    undone_.push_back(std::move(s));
    return true;
}

bool EditHistory::redo(WorldLayer& game) {
    end_stroke();
    if (undone_.empty()) return false;
    Entry s = std::move(undone_.back());
    undone_.pop_back();
    for (const CellChange& c : s.cells) set_map_tile(game, c.x, c.y, c.after);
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
