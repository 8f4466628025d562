// The built-in tile kinds, their pictures and minimap colours, the tile
// geometry derived from the grass picture, and the map grid's storage.
#include "world/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/config.h"
#include "base/messages.h"
#include "platform/data_problems.h"
#include "platform/platform.h"

namespace kw {

CellLayer::CellLayer(const CellLayer& other) {
    assign_unfilled(other.size_);
    if (size_ != 0) std::memcpy(data(), other.data(), size_ * sizeof(int32_t));
}

CellLayer& CellLayer::operator=(const CellLayer& other) {
    if (this == &other) return *this;
    assign_unfilled(other.size_);
    if (size_ != 0) std::memcpy(data(), other.data(), size_ * sizeof(int32_t));
    return *this;
}

void CellLayer::fit(size_t n) {
    const size_t bytes = n * sizeof(int32_t);
    // The memory held is kept when it fits and would not be more than half
    // unused; otherwise it goes back before the new block is taken.
    if (bytes > memory_.size() || bytes < memory_.size() / 2) {
        memory_ = PageMemory();
        memory_ = PageMemory(bytes);
    }
    size_ = n;
}

void CellLayer::assign_unfilled(size_t n) {
    fit(n);
    memory_.written();
}

void CellLayer::assign_zero(size_t n) {
    fit(n);
    if (!memory_.fresh_zero() && n != 0) std::memset(data(), 0, n * sizeof(int32_t));
    memory_.written();
}

MapGrid::MapGrid(const MapGrid& other)
    : width(other.width),
      height(other.height),
      tile_(other.tile_),
      path_mark_(other.path_mark_),
      blocked_(other.blocked_),
      generation_(other.generation_),
      tile_stamp_(other.tile_stamp_),
      blocked_stamp_(other.blocked_stamp_) {
    if (other.marks_deferred_) {
        other.settle_marks();
        path_mark_ = other.path_mark_;
    }
}

MapGrid& MapGrid::operator=(const MapGrid& other) {
    if (this == &other) return *this;
    if (other.marks_deferred_) other.settle_marks();
    width = other.width;
    height = other.height;
    tile_ = other.tile_;
    path_mark_ = other.path_mark_;
    blocked_ = other.blocked_;
    generation_ = other.generation_ + 1;
    tile_stamp_ = other.tile_stamp_;
    blocked_stamp_ = other.blocked_stamp_;
    replaced();
    return *this;
}

MapGrid::~MapGrid() { replaced(); }



void MapGrid::replaced() {
    marks_deferred_ = false;
    GridWatcher* const old = watcher_;
    watcher_ = nullptr;
    if (old != nullptr) old->grid_replaced(*this);
}

void MapGrid::watch(GridWatcher* watcher) {
    if (watcher_ == watcher) return;
    if (marks_deferred_) settle_marks();
    GridWatcher* const old = watcher_;
    watcher_ = nullptr;
    if (old != nullptr) old->grid_replaced(*this);
    watcher_ = watcher;
}

size_t MapGrid::renew(int32_t w, int32_t h) {
    width = w;
    height = h;
    ++generation_;
    tile_stamp_.changed();
    blocked_stamp_.changed();
    replaced();
    path_mark_.clear();  // made again when it is first used
    return static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
}

void MapGrid::reset(int32_t w, int32_t h) {
    const size_t n = renew(w, h);
    tile_.assign_zero(n);
    blocked_.assign_zero(n);
}

void MapGrid::reset_unfilled(int32_t w, int32_t h) {
    const size_t n = renew(w, h);
    tile_.assign_unfilled(n);
    blocked_.assign_unfilled(n);
    // Row 0 here, column 0 with each row.
    const size_t stride = static_cast<size_t>(w) + 1;
    std::memset(tile_.data(), 0, stride * sizeof(int32_t));
    std::memset(blocked_.data(), 0, stride * sizeof(int32_t));
}

void MapGrid::set_blocked(int32_t x, int32_t y, int32_t value) {
    if (!in_grid(x, y)) return;
    int32_t& cell = blocked_[index(x, y)];
    if (cell == value) return;
    if (watcher_ != nullptr) watcher_->blocked_changing(*this, cell_number(x, y), cell, value);
    cell = value;
    blocked_stamp_.changed();
}

void MapGrid::derive_blocked(const std::array<int32_t, 4>& blocked_of_kind) {
    blocked_stamp_.changed();
    for (int32_t y = 1; y <= height; ++y) {
        const size_t row = index(0, y);
        if (watcher_ != nullptr) {
            for (int32_t x = 1; x <= width; ++x) set_blocked(x, y, blocked_of_kind[tile_kind_of(tile_[row + x])]);
            continue;
        }
        derive_blocked_row(row, blocked_of_kind);
    }
}

void MapGrid::derive_blocked_row(size_t row, const std::array<int32_t, 4>& blocked_of_kind) {
    const int32_t* const tiles = tile_.data() + row;
    int32_t* const blocked = blocked_.data() + row;
    // tile_kind_of as compares, without a branch or a table look-up, so that
    // the loop becomes vector code: values outside 1..3 take kind 0's.
    const int32_t w = width, k0 = blocked_of_kind[0];
    const int32_t d1 = blocked_of_kind[1] ^ k0, d2 = blocked_of_kind[2] ^ k0, d3 = blocked_of_kind[3] ^ k0;
    for (int32_t x = 1; x <= w; ++x) {
        const int32_t v = tiles[x];
        blocked[x] = k0 ^ (-static_cast<int32_t>(v == 1) & d1) ^ (-static_cast<int32_t>(v == 2) & d2) ^
                     (-static_cast<int32_t>(v == 3) & d3);
    }
}

void MapGrid::settle_marks() const {
    // Only a grid the search has worked on defers its marks, and the search
    // never works on a const grid: the object itself is writable.
    MapGrid& self = const_cast<MapGrid&>(*this);
    self.marks_deferred_ = false;
    if (watcher_ != nullptr) watcher_->marks_wanted(self);
}

std::span<const int32_t> MapGrid::layer(MapLayer which) const {
    if (which == layer_tile) return tile_.cells();
    if (which == layer_blocked) return blocked_.cells();
    if (marks_deferred_) settle_marks();
    return marks_made().cells();
}

bool same_cells(const MapGrid& a, const MapGrid& b) {
    const auto same = [&](MapLayer l) {
        const std::span<const int32_t> x = a.layer(l), y = b.layer(l);
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    };
    return a.width == b.width && a.height == b.height && same(layer_tile) && same(layer_path_mark) &&
           same(layer_blocked);
}

TileSet make_tile_set() {
    TileSet tiles;
    // Each kind's picture sits in the sprite slot of its own index.
    const char* const files[4] = {"Gras.bmp", "Haus.bmp", "Baum.bmp", "Hochhaus.bmp"};
    for (int32_t i = 0; i < 4; ++i) {
        TileType& t = tiles.tile_types[static_cast<size_t>(i)];
        t.sprite = i;
        t.file_name = files[i];
        t.passable = i == 0 ? 1 : 0;  // only grass can be walked on
    }
    return tiles;
}

void set_tile_geometry(TileSet& tiles, int32_t w, int32_t h) {
    tiles.tile_width = w;
    tiles.tile_height = h;
    tiles.half_tile_width = w >> 1;
    tiles.half_tile_height = h >> 1;
    tiles.tile_aspect = w != 0 ? static_cast<float>(h) / static_cast<float>(w) : 0.0f;
    tiles.tile_aspect_squared = tiles.tile_aspect * tiles.tile_aspect;
    // One edge of the diamond, from its half sizes; the sum is exact in 64 bits.
    const int64_t hw = tiles.half_tile_width, hh = tiles.half_tile_height;
    tiles.tile_edge = std::sqrt(static_cast<float>(hw * hw + hh * hh));
}

bool grass_size_allowed(int32_t width, int32_t height) {
    return width >= min_tile_width && height >= min_tile_height && width <= screen_width / 2 &&
           height <= screen_height / 2;
}

bool fits_cell(int32_t tile_width, int32_t tile_height, int32_t width, int32_t height) {
    const CellBox box = cell_box(tile_width, tile_height);
    return width <= box.width && height <= box.height;
}

bool load_tile_types(Platform& p, TileSet& tiles, ProblemSink& problems) {
    const SpriteSlot grass = tiles.tile_types[0].sprite;
    bool all_loaded = true, grass_ok = true;
    for (TileType& t : tiles.tile_types) {
        const std::string path = tiles_folder + t.file_name;
        auto refuse = [&](const std::string& reason) {
            problems.report({path, "", reason, msg::no_sprite(path), MessageIcon::none, false});
            all_loaded = false;
        };
        // The grass picture fixes the cell box; every tile picture must fit it.
        const bool loaded = p.load_sprite(t.sprite, path);
        const int32_t gw = p.sprite_width(grass), gh = p.sprite_height(grass);
        const int32_t w = p.sprite_width(t.sprite), h = p.sprite_height(t.sprite);
        if (!loaded) {
            if (t.sprite == grass) grass_ok = false;
            refuse(picture_fault(p, path) +
                   (t.sprite == grass ? "; without it no picture's size is checked against the cell box" : ""));
        } else if (t.sprite == grass && !grass_size_allowed(gw, gh)) {
            grass_ok = false;
            refuse("the grass tile is " + size_text(gw, gh) + ", it must be " + size_text(min_tile_width, min_tile_height) +
                   " to " + size_text(screen_width / 2, screen_height / 2) +
                   "; without it no picture's size is checked against the cell box");
        } else if (grass_ok && !fits_cell(gw, gh, w, h)) {
            const CellBox box = cell_box(gw, gh);
            refuse(size_text(w, h) + " is larger than " +
                   size_text(static_cast<int32_t>(box.width), static_cast<int32_t>(box.height)) +
                   ", the cell box of the grass tile");
        }

        // "Gras.bmp" -> "Gras.dat": the kind's minimap colour; black without it.
        const std::string companion = tiles_folder + t.file_name.substr(0, t.file_name.size() - 4) + ".dat";
        if (auto bytes = p.files().read_file_start(companion, 4))
            t.minimap_colour = FileReader(std::move(*bytes)).read_int32();

        t.width = p.sprite_width(t.sprite);
        t.height = p.sprite_height(t.sprite);
    }
    // Without a usable grass tile the geometry stays unknown (all zero).
    if (grass_ok) set_tile_geometry(tiles, p.sprite_width(grass), p.sprite_height(grass));
    return all_loaded;
}

void load_tile_types(Platform& p, TileSet& tiles) {
    EndAtFirstProblem end(p);
    load_tile_types(p, tiles, end);
}

}  // namespace kw
