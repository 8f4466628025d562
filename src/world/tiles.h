// Tile kinds, tile geometry and the map grid with its three layers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/stamps.h"

#include "platform/page_memory.h"

namespace kw {

class Platform;
class ProblemSink;

struct TileType {
    int32_t sprite = 0;
    std::string file_name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t minimap_colour = 0;
    int32_t passable = 0;
};

enum MapLayer : int32_t { layer_tile = 0, layer_path_mark = 1, layer_blocked = 2 };

class MapGrid;

// One layer of the grid: a 32-bit value for each cell number. Large layers
// live in huge pages (see PageMemory), and a layer that is made again at the
// size it had, or somewhat smaller, keeps its memory.
class CellLayer {
public:
    CellLayer() = default;
    explicit CellLayer(size_t zero_cells) { assign_zero(zero_cells); }
    CellLayer(const CellLayer& other);
    CellLayer& operator=(const CellLayer& other);
    CellLayer(CellLayer&& other) noexcept = default;
    CellLayer& operator=(CellLayer&& other) noexcept = default;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int32_t* data() { return static_cast<int32_t*>(memory_.data()); }
    const int32_t* data() const { return static_cast<const int32_t*>(memory_.data()); }
    int32_t& operator[](size_t i) { return data()[i]; }
    int32_t operator[](size_t i) const { return data()[i]; }
    std::span<int32_t> cells() { return {data(), size_}; }
    std::span<const int32_t> cells() const { return {data(), size_}; }

    // n cells, all 0 (memory fresh from the system is not written again).
    void assign_zero(size_t n);
    // n cells of undefined value, for a writer that sets every one of them
    // before anything reads the layer.
    void assign_unfilled(size_t n);
    void clear() { *this = CellLayer(); }

private:
    // Room for n cells, in the memory held where it fits.
    void fit(size_t n);
    PageMemory memory_;
    size_t size_ = 0;
};

// What the grid tells the path search that works on it. The search keeps
// caches over the walkable cells, and it may leave the path_mark layer to be
// filled in only when someone reads it.
class GridWatcher {
public:
    // Before a cell's `blocked` value changes from old_value to new_value.
    virtual void blocked_changing(MapGrid& grid, int32_t cell, int32_t old_value, int32_t new_value) = 0;
    // Before the path_mark layer is read or written from outside the search
    // while the grid's marks_deferred() flag is set.
    virtual void marks_wanted(MapGrid& grid) = 0;
    // After a path_mark value was written from outside the search.
    virtual void marks_written(MapGrid& grid, int32_t cell) = 0;
    // The grid was reset, replaced or destroyed, or another watcher took
    // over: nothing learnt about it holds, and the grid no longer calls.
    virtual void grid_replaced(MapGrid& grid) = 0;

protected:
    ~GridWatcher() = default;
};

// Cells (x, y) with x in 0..width, y in 0..height; column 0 and row 0 exist
// but are never part of the map. Each layer is stored on its own, row-major:
// cell number n = y * (width + 1) + x. The layers are private so that every
// change of `blocked` passes set_blocked, which tells the watcher.
class MapGrid {
public:
    int32_t width = 0;   // W: map columns
    int32_t height = 0;  // H: map rows

    MapGrid() = default;
    // A copy has the same cells and generation and no watcher; assigning
    // into a watched grid tells its watcher that the grid was replaced.
    MapGrid(const MapGrid& other);
    MapGrid& operator=(const MapGrid& other);
    ~MapGrid();

    // Discards the grid and makes a zero-filled one for W x H map cells.
    void reset(int32_t w, int32_t h);
    // For a loader that writes every map cell: discards the grid and makes
    // one for W x H map cells with column 0 and row 0 zero and every map cell
    // undefined. Each row 1..H must then be filled once by fill_row before
    // the grid is used otherwise.
    void reset_unfilled(int32_t w, int32_t h);
    // Row y's tile values by fill(int32_t* tiles), which writes tiles[1..W]
    // (tiles[0] is column 0 and stays 0), then the row's `blocked` from the
    // tile kinds as derive_blocked does. Rows are independent: distinct rows
    // may be filled at the same time from several threads.
    template <class Fill>
    void fill_row(int32_t y, const std::array<int32_t, 4>& blocked_of_kind, Fill&& fill) {
        const size_t row = index(0, y);
        tile_[row] = 0;
        blocked_[row] = 0;
        fill(tile_.data() + row);
        derive_blocked_row(row, blocked_of_kind);
    }
    // Bumped by every reset, so that caches over the grid can tell a new map.
    uint32_t generation() const { return generation_; }

    int32_t stride() const { return width + 1; }
    int32_t cell_number(int32_t x, int32_t y) const { return y * (width + 1) + x; }
    size_t cell_count() const { return tile_.size(); }
    bool in_map(int32_t x, int32_t y) const { return x >= 1 && x <= width && y >= 1 && y <= height; }
    bool in_grid(int32_t x, int32_t y) const { return x >= 0 && x <= width && y >= 0 && y <= height; }

    int32_t tile(int32_t x, int32_t y) const { return tile_[index(x, y)]; }
    void set_tile(int32_t x, int32_t y, int32_t value) {
        tile_[index(x, y)] = value;
        tile_stamp_.changed();
    }
    // Changes whenever the tile layer or the grid's size may have changed (a
    // stamp, see base/stamps.h); a copy of the grid carries it.
    uint64_t tile_stamp() const { return tile_stamp_.get(); }
    int32_t blocked(int32_t x, int32_t y) const { return blocked_[index(x, y)]; }
    // The same for the blocked layer.
    uint64_t blocked_stamp() const { return blocked_stamp_.get(); }
    // The one writer of `blocked`. Cells outside 0..W x 0..H are ignored.
    void set_blocked(int32_t x, int32_t y, int32_t value);
    // Every map cell's `blocked` from its tile kind (blocked_of_kind[kind]),
    // in one pass; column 0 and row 0 keep theirs. A watched grid goes
    // through set_blocked cell by cell, so its watcher hears of each change.
    void derive_blocked(const std::array<int32_t, 4>& blocked_of_kind);
    // The marks of the last wave, exactly as it left them.
    int32_t path_mark(int32_t x, int32_t y) const {
        if (marks_deferred_) settle_marks();
        return path_mark_.empty() ? 0 : path_mark_[index(x, y)];
    }
    void set_path_mark(int32_t x, int32_t y, int32_t value) {
        if (marks_deferred_) settle_marks();
        marks_made()[index(x, y)] = value;
        if (watcher_ != nullptr) watcher_->marks_written(*this, cell_number(x, y));
    }
    int32_t at(int32_t x, int32_t y, int32_t layer) const {
        return layer == layer_tile ? tile(x, y) : layer == layer_path_mark ? path_mark(x, y) : blocked(x, y);
    }
    // A whole layer by cell number (path_mark settled first).
    std::span<const int32_t> layer(MapLayer which) const;

    // For the path search that watches the grid. A new watcher takes over:
    // the old one gets the marks settled and is told the grid was replaced.
    void watch(GridWatcher* watcher);
    GridWatcher* watcher() const { return watcher_; }
    std::span<const int32_t> blocked_cells() const { return blocked_.cells(); }
    // The path_mark layer as the search's scratch, without settling it.
    std::span<int32_t> wave_marks() { return marks_made().cells(); }
    // Set by the search while the layer lags behind the last wave; reads of
    // the layer then ask the watcher to bring it up to date first.
    void defer_marks(bool deferred) { marks_deferred_ = deferred; }
    bool marks_deferred() const { return marks_deferred_; }

private:
    size_t index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width + 1) + static_cast<size_t>(x);
    }
    void settle_marks() const;
    // Columns 1..W of the row whose column 0 is cell number `row`, unwatched.
    void derive_blocked_row(size_t row, const std::array<int32_t, 4>& blocked_of_kind);
    // The path_mark layer, made (all zero) the first time it is used: a map
    // whose paths are all answered by the search's own fields never pays for
    // it.
    CellLayer& marks_made() const {
        if (path_mark_.size() != tile_.size()) path_mark_.assign_zero(tile_.size());
        return path_mark_;
    }
    void replaced();
    // The new size and generation, the watcher told, no path marks; the
    // number of cells the layers are to hold.
    size_t renew(int32_t w, int32_t h);

    CellLayer tile_ = CellLayer(4);
    mutable CellLayer path_mark_;
    CellLayer blocked_ = CellLayer(4);
    uint32_t generation_ = 0;
    LazyStamp tile_stamp_;
    LazyStamp blocked_stamp_;
    GridWatcher* watcher_ = nullptr;
    bool marks_deferred_ = false;
};

// Same size and the same values in all three layers.
bool same_cells(const MapGrid& a, const MapGrid& b);

struct TileSet {
    std::array<TileType, 4> tile_types{};
    int32_t tile_width = 0;
    int32_t tile_height = 0;
    int32_t half_tile_width = 0;
    int32_t half_tile_height = 0;
    float tile_aspect = 0.0f;
    float tile_aspect_squared = 0.0f;
    float tile_edge = 0.0f;
};

// Picture size limits that keep a frame's cost bounded: a screen is at most
// covered by cells whose pictures (tile, and object standing on it) are each
// at most max_picture_widths tile widths wide and max_picture_heights tile
// heights high, and the grass tile that fixes the geometry is at least
// min_tile_width x min_tile_height and at most half the screen each way.
inline constexpr int32_t max_picture_widths = 1;
inline constexpr int32_t max_picture_heights = 4;
inline constexpr int32_t min_tile_width = 32;
inline constexpr int32_t min_tile_height = 16;
// The largest tile, frame or thumbnail picture for a grass tile of
// tile_width x tile_height.
struct CellBox {
    int64_t width, height;
};
inline CellBox cell_box(int32_t tile_width, int32_t tile_height) {
    return {int64_t{max_picture_widths} * tile_width, int64_t{max_picture_heights} * tile_height};
}
// The grass picture's size is one the view can be drawn with.
bool grass_size_allowed(int32_t width, int32_t height);
// A tile, frame or thumbnail picture fits the cell box of a grass tile of
// tile_width x tile_height.
bool fits_cell(int32_t tile_width, int32_t tile_height, int32_t width, int32_t height);

// The four built-in kinds: grass, house, tree, high-rise.
TileSet make_tile_set();
// The kind shown for a grid value; values outside 0..3 show as grass.
inline int32_t tile_kind_of(int32_t value) { return value >= 0 && value <= 3 ? value : 0; }

// Loads the tile images and companion colours and derives the geometry.
// Ends the program with the sprite message when an image cannot be loaded.
void load_tile_types(Platform& platform, TileSet& tiles);
// The same, telling every problem to the sink: false when a picture failed.
// Without a usable grass tile the geometry stays zero and no other picture's
// size is checked.
bool load_tile_types(Platform& platform, TileSet& tiles, ProblemSink& problems);
// Derives the geometry globals from a grass tile of w x h pixels.
void set_tile_geometry(TileSet& tiles, int32_t w, int32_t h);

}  // namespace kw
