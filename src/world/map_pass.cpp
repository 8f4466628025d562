#include "world/map_pass.h"

#include <algorithm>
#include <utility>

#include "base/colours.h"
#include "base/config.h"
#include "base/numbers.h"
#include "base/portable.h"
#include "world/projection.h"
#include "world/world_layer.h"

namespace kw {

namespace {

// Draws the cell's image when its box overlaps the screen (unless the screen
// already shows it), and takes the cell as the mouse tile when that image has
// an opaque pixel under the mouse. What it draws comes from the picture's key
// and the tile layer that key stamps, nothing else.
void draw_cell(const MapPictureKey& in, const MapGrid& grid, Platform& p, MapView& view, int32_t x, int32_t y,
               bool draw) {
    const MapPictureKey::Kind& k = in.kinds[static_cast<size_t>(tile_kind_of(grid.at(x, y, layer_tile)))];
    const int32_t sx = cell_screen_x(in.half_tile_width, in.camera_left(), static_cast<int64_t>(x) - y);
    const int32_t sy =
        image_screen_y(in.half_tile_height, in.tile_height, in.camera_top(), static_cast<int64_t>(x) + y, k.height);
    if (!(sx > -k.width && sx < screen_width && sy > -k.height && sy < screen_height)) return;

    if (draw) p.draw_sprite_keyed(k.sprite, sx, sy);

    const int64_t mx = p.mouse_x();
    const int64_t my = p.mouse_y();
    if (sx <= mx && mx < static_cast<int64_t>(sx) + k.width && sy <= my && my < static_cast<int64_t>(sy) + k.height &&
        p.covers(k.sprite, mx - sx, my - sy)) {
        view.mouse_tile_x = x;
        view.mouse_tile_y = y;
    }
}

// First v in [lo, hi] for which holds(v), for a test that once true stays
// true as v grows; hi + 1 when there is none.
template <class Test>
int64_t first_holding(int64_t lo, int64_t hi, Test holds) {
    int64_t end = hi + 1;
    while (lo < end) {
        const int64_t mid = lo + (end - lo) / 2;
        if (holds(mid))
            end = mid;
        else
            lo = mid + 1;
    }
    return end;
}

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
int64_t ceil_half(int64_t v) { return -floor_half(-v); }

// The cells whose images can reach the screen, as bounds on the diagonal
// d = x - y (which fixes a cell's screen x) and the anti-diagonal s = x + y
// (which with the kind's height fixes its screen y), and the rows where both
// bounds meet inside the map. Screen x and y never decrease as d and s grow,
// so each bound is found by bisection with exactly the arithmetic that places
// the images: a cell outside them would fail its visibility test, and the
// cells inside keep the row-by-row, column-by-column order of the plain scan.
// A tall image reaches up into the screen from rows below it, which the
// per-kind bounds on s take into account.
struct VisibleCells {
    int64_t d_first = 0, d_last = -1;
    int64_t s_first = 0, s_last = -1;
    int64_t y_first = 0, y_last = -1;
};

VisibleCells visible_cells(const MapPictureKey& in) {
    const int64_t w = in.map_width;
    const int64_t h = in.map_height;
    VisibleCells v;
    if (w < 1 || h < 1) return v;
    const float left = in.camera_left(), top = in.camera_top();

    int32_t widest = in.kinds[0].width;
    for (const MapPictureKey::Kind& k : in.kinds) widest = std::max(widest, k.width);
    const auto screen_x = [&](int64_t d) { return cell_screen_x(in.half_tile_width, left, d); };
    v.d_first = first_holding(1 - h, w - 1, [&](int64_t d) { return screen_x(d) > -widest; });
    v.d_last = first_holding(1 - h, w - 1, [&](int64_t d) { return !(screen_x(d) < screen_width); }) - 1;

    v.s_first = w + h + 1;
    v.s_last = 1;
    for (const MapPictureKey::Kind& k : in.kinds) {
        const auto screen_y = [&](int64_t s) {
            return image_screen_y(in.half_tile_height, in.tile_height, top, s, k.height);
        };
        v.s_first = std::min(v.s_first, first_holding(2, w + h, [&](int64_t s) { return screen_y(s) > -k.height; }));
        v.s_last =
            std::max(v.s_last, first_holding(2, w + h, [&](int64_t s) { return !(screen_y(s) < screen_height); }) - 1);
    }

    // Row y holds cells of the band when d_first + y <= s_last - y and s_first - y <= d_last + y.
    v.y_first = std::max({int64_t{1}, v.s_first - w, 1 - v.d_last, ceil_half(v.s_first - v.d_last)});
    v.y_last = std::min({h, v.s_last - 1, w - v.d_first, floor_half(v.s_last - v.d_first)});
    return v;
}

MapPictureKey map_picture_key(const WorldLayer& game) {
    MapPictureKey key;
    key.camera_x = kw::bit_cast<uint32_t>(game.camera.camera_x);
    key.camera_y = kw::bit_cast<uint32_t>(game.camera.camera_y);
    key.tiles = game.map_grid.tile_stamp();
    key.map_width = game.map_grid.width;
    key.map_height = game.map_grid.height;
    key.half_tile_width = game.tiles.half_tile_width;
    key.half_tile_height = game.tiles.half_tile_height;
    key.tile_height = game.tiles.tile_height;
    for (size_t k = 0; k < key.kinds.size(); ++k) {
        const TileType& t = game.tiles.tile_types[k];
        key.kinds[k] = {t.sprite, t.width, t.height, game.platform.picture_stamp(t.sprite)};
    }
    const Surface& screen = std::as_const(game.platform).back_buffer();
    key.screen_width = screen.width;
    key.screen_height = screen.height;
    return key;
}

}  // namespace

float MapPictureKey::camera_left() const { return kw::bit_cast<float>(camera_x); }
float MapPictureKey::camera_top() const { return kw::bit_cast<float>(camera_y); }

void draw_target_marker(WorldLayer& game, int32_t tile_x, int32_t tile_y) {
    Platform& p = game.platform;
    const TileSet& t = game.tiles;
    const int64_t tx = tile_x;
    const int64_t ty = tile_y;
    const float w = static_cast<float>(p.sprite_width(marker_sprite));
    const float h = static_cast<float>(p.sprite_height(marker_sprite));
    const float across = static_cast<float>((tx - ty) * t.half_tile_width);
    const float down = static_cast<float>((tx + ty) * t.half_tile_height + t.half_tile_height);
    p.draw_sprite_keyed(marker_sprite, round_half_even(across + game.camera.camera_x - w / 2.0f),
                        round_half_even(down + game.camera.camera_y - h / 2.0f));
}

void draw_map_tiles(WorldLayer& game) {
    Platform& p = game.platform;
    MapPicture& picture = game.map_picture;
    const MapPictureKey key = map_picture_key(game);
    // The kept picture comes back where the rest of the last frame drew on it.
    const bool draw = !(p.caches_on() && picture.kept == key && p.restore_kept_screen());
    if (draw) p.clear_screen(colour_black);

    // The mouse tile is picked in every frame, as the pointer moves over a
    // picture that stays.
    const VisibleCells v = visible_cells(key);
    for (int64_t y = v.y_first; y <= v.y_last; ++y) {
        const int64_t x_first = std::max({int64_t{1}, v.d_first + y, v.s_first - y});
        const int64_t x_last = std::min({static_cast<int64_t>(key.map_width), v.d_last + y, v.s_last - y});
        for (int64_t x = x_first; x <= x_last; ++x)
            draw_cell(key, game.map_grid, p, game.view, static_cast<int32_t>(x), static_cast<int32_t>(y), draw);
    }

    if (draw) {
        if (p.caches_on() && picture.drawn_last == key) {
            p.keep_screen();
            picture.kept = key;
        } else {
            p.forget_kept_screen();
            picture.kept.reset();
        }
        picture.drawn_last = key;
    }
}

}  // namespace kw
