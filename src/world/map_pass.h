// The map pass: the first drawing step of every frame.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace kw {

struct WorldLayer;

struct MapView {
    int32_t mouse_tile_x = 0;
    int32_t mouse_tile_y = 0;
};

// Everything the tile drawing reads: the camera (bit for bit), the tile
// layer (by its stamp), the map's size, the geometry, the kinds' pictures and
// the screen's size. The map pass makes it once a frame and then draws and
// bounds the cells from it alone (the tile layer read through the grid it was
// stamped from), so it is at the same time the kept picture's key: an input
// the drawing starts to read has to be added here, and is then part of the
// key.
struct MapPictureKey {
    struct Kind {
        int32_t sprite = 0, width = 0, height = 0;
        uint64_t picture = 0;  // the slot's picture stamp
        bool operator==(const Kind&) const = default;
    };
    uint32_t camera_x = 0, camera_y = 0;
    uint64_t tiles = 0;
    int32_t map_width = 0, map_height = 0;
    int32_t half_tile_width = 0, half_tile_height = 0, tile_height = 0;
    std::array<Kind, 4> kinds{};
    int32_t screen_width = 0, screen_height = 0;
    bool operator==(const MapPictureKey&) const = default;

    float camera_left() const;
    float camera_top() const;
};

// The screen as the tile drawing left it (kept by the platform, see
// Platform::keep_screen), good while nothing it was drawn from changes: a
// frame with a still camera then puts back what the last frame drew over
// instead of drawing every tile again. It is kept when two frames in a row
// draw the same picture, so that scrolling, which changes it every frame,
// never pays for keeping it.
struct MapPicture {
    std::optional<MapPictureKey> kept;        // what the platform's kept screen shows
    std::optional<MapPictureKey> drawn_last;  // the last picture drawn
};

// The map pass's steps; the frame runs them in this order with the objects'
// ordering pass between the marker and the minimap (see draw_map).
// Clears, draws the visible tiles and picks the mouse tile.
void draw_map_tiles(WorldLayer& game);
// The target marker, centred on the cell's centre, with no visibility test of
// its own: drawing clips.
void draw_target_marker(WorldLayer& game, int32_t tile_x, int32_t tile_y);

}  // namespace kw
