// Tile kinds, tile geometry and the three-layer map grid.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

struct Game;

struct TileType {
    int32_t sprite = 0;
    std::string file_name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t minimap_colour = 0;
    int32_t passable = 0;
};

enum MapLayer : int32_t { layer_tile = 0, layer_path_mark = 1, layer_blocked = 2 };

// Cells (x, y, layer) with x in 0..width, y in 0..height; column 0 and row 0
// exist but are never part of the map. Stored row-major with the three layers
// of a cell side by side.
struct MapGrid {
    int32_t width = 0;   // W: map columns
    int32_t height = 0;  // H: map rows
    std::vector<int32_t> cells = std::vector<int32_t>(2 * 2 * 3, 0);
    // Bumped by every reset, so that caches over the grid can tell a new map.
    uint32_t generation = 0;

    // Discards the grid and makes a zero-filled one for W x H map cells.
    void reset(int32_t w, int32_t h);
    int32_t& at(int32_t x, int32_t y, int32_t layer) {
        return cells[(static_cast<size_t>(y) * static_cast<size_t>(width + 1) + static_cast<size_t>(x)) * 3 +
                     static_cast<size_t>(layer)];
    }
    int32_t at(int32_t x, int32_t y, int32_t layer) const {
        return cells[(static_cast<size_t>(y) * static_cast<size_t>(width + 1) + static_cast<size_t>(x)) * 3 +
                     static_cast<size_t>(layer)];
    }
    bool in_map(int32_t x, int32_t y) const { return x >= 1 && x <= width && y >= 1 && y <= height; }
};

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

// The four built-in kinds: grass, house, tree, high-rise.
TileSet make_tile_set();
// The kind shown for a grid value; values outside 0..3 show as grass.
inline int32_t tile_kind_of(int32_t value) { return value >= 0 && value <= 3 ? value : 0; }

// Loads the tile images and companion colours and derives the geometry.
// Ends the program with the sprite message when an image cannot be loaded.
void load_tile_types(Game& game);
// Derives the geometry globals from a grass tile of w x h pixels.
void set_tile_geometry(TileSet& tiles, int32_t w, int32_t h);

}  // namespace kw
