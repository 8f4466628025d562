// The minimap: the map's picture painted from the tiles' companion colours,
// a fresh copy of it each frame with the objects' marks and the view
// rectangle drawn over it, and that copy shown in the screen's corner.
#include "world/minimap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "base/colours.h"
#include "base/config.h"
#include "base/numbers.h"
#include "platform/platform.h"
#include "world/world_layer.h"

namespace kw {

void create_minimap_sprites(Platform& platform, MinimapSize& minimap) {
    const int32_t w = round_half_even(static_cast<float>(screen_width) / 7.4f);
    const int32_t h = round_half_even(static_cast<float>(screen_height) / 9.24f);
    platform.create_sprite(minimap_view, w, h);
    platform.create_sprite(minimap_image, w, h);
    minimap.minimap_height = platform.sprite_height(minimap_view);
    minimap.minimap_width = platform.sprite_width(minimap_view);
    minimap.minimap_half_width = minimap.minimap_width >> 1;
}

bool minimap_cells_below_pixel(const MapExtent& extent) {
    return extent.minimap_cell_width > 0.0f && extent.minimap_cell_height > 0.0f &&
           (round_half_even(extent.minimap_cell_width) <= 0 || round_half_even(extent.minimap_cell_height) <= 0);
}

void draw_view_rectangle(WorldLayer& game) {
    const TileSet& tiles = game.tiles;
    // Without tile geometry there is no mapping from screen to minimap.
    if (tiles.tile_width <= 0 || tiles.tile_height <= 0) return;
    const MapExtent& extent = game.extent;
    const float tw = static_cast<float>(tiles.tile_width);
    const float th = static_cast<float>(tiles.tile_height);
    const int32_t left = round_half_even(static_cast<float>(game.minimap.minimap_half_width) -
                                         game.camera.camera_x / tw * extent.minimap_cell_width);
    const int32_t top = round_half_even(-game.camera.camera_y / th * extent.minimap_cell_height);
    // Whole tiles across and down the screen.
    int32_t width = round_half_even(static_cast<float>(screen_width / tiles.tile_width) * extent.minimap_cell_width);
    int32_t height =
        round_half_even(static_cast<float>(screen_height / tiles.tile_height) * extent.minimap_cell_height);
    // On a map whose cells are finer than a pixel the frame can come out
    // thinner than one: keep it a pixel at least, so the view stays in sight.
    if (minimap_cells_below_pixel(extent)) {
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    Platform& platform = game.platform;
    platform.set_drawing_mode(DrawingMode::outline);
    platform.draw_box(left, top, width, height, colour_black);
}

namespace {

// Where the minimap's boxes go: one box for each block of step_x x step_y
// tiles, blocks numbered (c, r) from 1, painted row by row.
struct MinimapLayout {
    int32_t mw = 0, mh = 0, half = 0;
    float step_x = 1.0f, step_y = 1.0f;
    float cell_w = 0.0f, cell_h = 0.0f;
    int32_t box_w = 0, box_h = 0;
    int32_t rows = 0, columns = 0;
};

// False when there is no picture to paint on and no scale that would mean anything.
bool minimap_layout(const WorldLayer& game, MinimapLayout& l) {
    const Platform& p = game.platform;
    const TileSet& tiles = game.tiles;
    const MapExtent& extent = game.extent;
    l.mw = p.sprite_width(minimap_image);
    l.mh = p.sprite_height(minimap_image);
    const int32_t w = game.map_grid.width, h = game.map_grid.height;
    const int64_t mw64 = l.mw, mh64 = l.mh;
    const int32_t d = round_half_even(std::sqrt(static_cast<float>(mw64 * mw64 + mh64 * mh64)));
    if (d <= 0) return false;
    // A step above 1: one box stands for a block of step x step tiles.
    l.step_x = std::max(1.0f, static_cast<float>(w) * tiles.tile_aspect / static_cast<float>(d));
    l.step_y = std::max(1.0f, static_cast<float>(h) * tiles.tile_aspect / static_cast<float>(d));
    // A margin of 0.002 of the screen keeps the diamond clear of the frame.
    const float margin = 0.002f;
    l.cell_w =
        (static_cast<float>(l.mw) - l.step_x - margin * static_cast<float>(screen_width)) /
        ((2.0f * static_cast<float>(extent.map_pixel_half_width) / static_cast<float>(tiles.tile_width)) * l.step_x);
    l.cell_h =
        (static_cast<float>(l.mh) - l.step_y - margin * static_cast<float>(screen_height)) /
        ((static_cast<float>(extent.map_pixel_height) / static_cast<float>(tiles.tile_height)) * l.step_y);
    l.box_w = round_half_even(l.cell_w);
    l.box_h = round_half_even(l.cell_h);
    l.half = l.mw >> 1;
    l.rows = round_half_even(static_cast<float>(h) / l.step_y);
    l.columns = round_half_even(static_cast<float>(w) / l.step_x);
    return true;
}

int32_t block_first_x(const MinimapLayout& l, int32_t c) { return round_half_even(static_cast<float>(c) * l.step_x); }
int32_t block_first_y(const MinimapLayout& l, int32_t r) { return round_half_even(static_cast<float>(r) * l.step_y); }
int32_t block_last_x(const MinimapLayout& l, int32_t cx) {
    return round_half_even(static_cast<float>(cx) + l.step_x - 1.0f);
}
int32_t block_last_y(const MinimapLayout& l, int32_t cy) {
    return round_half_even(static_cast<float>(cy) + l.step_y - 1.0f);
}

struct MinimapBox {
    int32_t x = 0, y = 0, colour = 0;
};

// Block (c, r)'s box, or false when it falls off the picture or holds no tile.
bool minimap_box(const WorldLayer& game, const MinimapLayout& l, int32_t c, int32_t r, MinimapBox& box) {
    const MapGrid& grid = game.map_grid;
    const int32_t cx = block_first_x(l, c);
    const int32_t cy = block_first_y(l, r);
    box.x = round_half_even((static_cast<float>(cx - cy) * 0.5f - 0.5f) * l.cell_w + static_cast<float>(l.half));
    if (box.x < 0 || box.x > l.mw) return false;
    box.y = round_half_even(static_cast<float>(cx + cy) * 0.5f * l.cell_h);
    if (box.y < 0 || box.y > l.mh) return false;

    // The box shows the average colour of its block's tiles.
    const int32_t last_y = std::min(block_last_y(l, cy), grid.height);
    const int32_t last_x = std::min(block_last_x(l, cx), grid.width);
    // Tiles of kinds 1..3 counted by compares (vector sums), every other
    // value as grass; then each kind's colour weighted by its count: the same
    // sums as adding tile by tile.
    int64_t of_kind[4] = {0, 0, 0, 0};
    const std::span<const int32_t> tiles = grid.layer(layer_tile);
    const int32_t x0 = std::max(cx, 1);
    for (int32_t y = std::max(cy, 1); y <= last_y; ++y) {
        const int32_t* row = tiles.data() + static_cast<size_t>(grid.cell_number(0, y));
        int32_t ones = 0, twos = 0, threes = 0;
        for (int32_t x = x0; x <= last_x; ++x) {
            ones += row[x] == 1;
            twos += row[x] == 2;
            threes += row[x] == 3;
        }
        of_kind[1] += ones;
        of_kind[2] += twos;
        of_kind[3] += threes;
        of_kind[0] += std::max(0, last_x - x0 + 1) - ones - twos - threes;
    }
    int64_t red = 0, green = 0, blue = 0, count = 0;
    for (size_t k = 0; k < 4; ++k) {
        const uint32_t colour = static_cast<uint32_t>(game.tiles.tile_types[k].minimap_colour);
        red += of_kind[k] * (colour & 0xFF);
        green += of_kind[k] * ((colour >> 8) & 0xFF);
        blue += of_kind[k] * ((colour >> 16) & 0xFF);
        count += of_kind[k];
    }
    if (count == 0) return false;
    // A box of a few hundred tiles at most: the quotients fit 32 bits, and a
    // 32-bit division is several times cheaper than a 64-bit one.
    if (count <= UINT32_MAX && red <= UINT32_MAX && green <= UINT32_MAX && blue <= UINT32_MAX) {
        const auto n = static_cast<uint32_t>(count);
        box.colour = static_cast<int32_t>(((static_cast<uint32_t>(blue) / n) << 16) |
                                          ((static_cast<uint32_t>(green) / n) << 8) | (static_cast<uint32_t>(red) / n));
        return true;
    }
    box.colour = static_cast<int32_t>(((blue / count) << 16) | ((green / count) << 8) | (red / count));
    return true;
}

// Blocks c whose columns cx .. last hold tile column x (rounding can leave a
// column in none or in two).
template <class Visit>
void blocks_holding(int32_t v, int32_t blocks, float step, int32_t (*first)(const MinimapLayout&, int32_t),
                    int32_t (*last)(const MinimapLayout&, int32_t), const MinimapLayout& l, Visit visit) {
    const int32_t guess = static_cast<int32_t>(static_cast<float>(v) / step);
    for (int32_t b = std::max(1, guess - 2); b <= std::min(blocks, guess + 2); ++b) {
        const int32_t f = first(l, b);
        if (f <= v && v <= last(l, f)) visit(b);
    }
}

// The colour a tile kind shows on the minimap; values outside the four kinds
// count as grass, as in a box's average.
int32_t kind_colour(const WorldLayer& game, int32_t kind) {
    const size_t k = kind >= 1 && kind <= 3 ? static_cast<size_t>(kind) : 0;
    return game.tiles.tile_types[k].minimap_colour;
}

// Cells finer than a pixel: the cell whose box (at the unrounded cell size)
// covers the centre of minimap pixel (px, py), or false when only cells off
// the map do. Boxes overlap, so a centre lies in two boxes of each of the
// map's diagonals; the one of the larger x - y is taken first.
bool cell_at_pixel(const WorldLayer& game, const MinimapLayout& l, int32_t px, int32_t py, int32_t& x, int32_t& y) {
    const float s = (static_cast<float>(px) + 0.5f - static_cast<float>(l.half)) / l.cell_w;
    const float t = (static_cast<float>(py) + 0.5f) / l.cell_h;
    // Box (x, y) spans x - y in (2s - 1, 2s + 1] and x + y in (2t - 2, 2t].
    const int64_t d0 = static_cast<int64_t>(std::floor(2.0f * s + 1.0f));
    const int64_t e0 = static_cast<int64_t>(std::floor(2.0f * t));
    for (const int64_t d : {d0, d0 - 1}) {
        const int64_t e = ((d + e0) & 1) == 0 ? e0 : e0 - 1;
        const int64_t cx = (d + e) / 2, cy = (e - d) / 2;
        if (cx >= 1 && cy >= 1 && cx <= game.map_grid.width && cy <= game.map_grid.height) {
            x = static_cast<int32_t>(cx);
            y = static_cast<int32_t>(cy);
            return true;
        }
    }
    return false;
}

// Paints the pixels x0 <= px < x1, y0 <= py < y1 of the picture, each in the
// colour of the cell it shows, runs of one colour as one box; pixels that
// show no cell keep what they hold. Drawing on the picture must have begun.
void paint_cell_pixels(WorldLayer& game, const MinimapLayout& l, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Platform& p = game.platform;
    const std::span<const int32_t> tiles = game.map_grid.layer(layer_tile);
    for (int32_t py = std::max(y0, 0); py < std::min(y1, l.mh); ++py) {
        int32_t run_start = 0, run_colour = 0;
        bool in_run = false;
        for (int32_t px = std::max(x0, 0); px <= std::min(x1, l.mw); ++px) {
            int32_t x = 0, y = 0;
            const bool shows = px < std::min(x1, l.mw) && cell_at_pixel(game, l, px, py, x, y);
            const int32_t colour =
                shows ? kind_colour(game, tiles[static_cast<size_t>(game.map_grid.cell_number(x, y))]) : 0;
            if (in_run && (!shows || colour != run_colour)) {
                p.draw_box(run_start, py, px - run_start, 1, run_colour);
                in_run = false;
            }
            if (shows && !in_run) {
                run_start = px;
                run_colour = colour;
                in_run = true;
            }
        }
    }
}

}  // namespace

void build_minimap_image(WorldLayer& game) {
    MapExtent& extent = game.extent;
    MinimapLayout l;
    if (!minimap_layout(game, l)) {
        extent.minimap_cell_width = 0.0f;
        extent.minimap_cell_height = 0.0f;
        return;
    }
    extent.minimap_cell_width = l.cell_w;
    extent.minimap_cell_height = l.cell_h;
    Platform& p = game.platform;
    p.begin_drawing(minimap_image);
    // Boxes that would round to no pixel (maps of a little over two hundred
    // rows or more): each pixel shows one cell under it instead.
    if (l.box_w <= 0 || l.box_h <= 0) {
        paint_cell_pixels(game, l, 0, 0, l.mw, l.mh);
        p.end_drawing();
        return;
    }
    MinimapBox box;
    for (int32_t r = 1; r <= l.rows; ++r)
        for (int32_t c = 1; c <= l.columns; ++c)
            if (minimap_box(game, l, c, r, box)) p.draw_box(box.x, box.y, l.box_w, l.box_h, box.colour);
    p.end_drawing();
}

void repaint_minimap_tile(WorldLayer& game, int32_t x, int32_t y) {
    MinimapLayout l;
    if (!minimap_layout(game, l) || !game.map_grid.in_map(x, y)) return;
    if (l.box_w <= 0 || l.box_h <= 0) {
        // Only pixels inside the cell's box can show it.
        const float left = (static_cast<float>(x - y) * 0.5f - 0.5f) * l.cell_w + static_cast<float>(l.half);
        const float top = static_cast<float>(x + y) * 0.5f * l.cell_h;
        game.platform.begin_drawing(minimap_image);
        paint_cell_pixels(game, l, static_cast<int32_t>(std::floor(left)) - 1, static_cast<int32_t>(std::floor(top)) - 1,
                          static_cast<int32_t>(std::ceil(left + l.cell_w)) + 1,
                          static_cast<int32_t>(std::ceil(top + l.cell_h)) + 1);
        game.platform.end_drawing();
        return;
    }
    // Boxes overlap their neighbours, and a later box covers an earlier one:
    // inside the changed block's box, every box that reaches into it is
    // painted again in the order of a full build, clipped to that box. No
    // box further than `reach` blocks away can reach it.
    const int32_t reach =
        static_cast<int32_t>(std::ceil((2.0f * static_cast<float>(l.box_w + 1) / l.cell_w +
                                        2.0f * static_cast<float>(l.box_h + 1) / l.cell_h) / 2.0f)) + 2;
    Platform& p = game.platform;
    p.begin_drawing(minimap_image);
    blocks_holding(y, l.rows, l.step_y, block_first_y, block_last_y, l, [&](int32_t r) {
        blocks_holding(x, l.columns, l.step_x, block_first_x, block_last_x, l, [&](int32_t c) {
            MinimapBox changed;
            if (!minimap_box(game, l, c, r, changed)) return;
            const int32_t right = changed.x + l.box_w, bottom = changed.y + l.box_h;
            for (int32_t r2 = std::max(1, r - reach); r2 <= std::min(l.rows, r + reach); ++r2)
                for (int32_t c2 = std::max(1, c - reach); c2 <= std::min(l.columns, c + reach); ++c2) {
                    MinimapBox b;
                    if (!minimap_box(game, l, c2, r2, b)) continue;
                    const int32_t x0 = std::max(b.x, changed.x), x1 = std::min(b.x + l.box_w, right);
                    const int32_t y0 = std::max(b.y, changed.y), y1 = std::min(b.y + l.box_h, bottom);
                    if (x0 < x1 && y0 < y1) p.draw_box(x0, y0, x1 - x0, y1 - y0, b.colour);
                }
        });
    });
    p.end_drawing();
}

void refresh_minimap_view(WorldLayer& game) { game.platform.copy_sprite(minimap_image, minimap_view); }

MinimapMarkSize minimap_mark_size(const MapExtent& extent) {
    MinimapMarkSize size{round_half_even(extent.minimap_cell_width), round_half_even(extent.minimap_cell_height)};
    // A mark on cells finer than a pixel is still one pixel.
    if (minimap_cells_below_pixel(extent)) {
        size.w = std::max(size.w, 1);
        size.h = std::max(size.h, 1);
    }
    return size;
}

bool minimap_mark_box(const WorldLayer& game, MinimapMarkSize size, int32_t tile_x, int32_t tile_y, MinimapMark& mark) {
    const MapExtent& extent = game.extent;
    const MinimapSize& minimap = game.minimap;
    const int32_t across = wrap_add(wrap_add(tile_x, -tile_y), -1);
    const int32_t down = wrap_add(tile_x, tile_y);
    const int32_t mx = round_half_even(static_cast<float>(across) * 0.5f * extent.minimap_cell_width +
                                       static_cast<float>(minimap.minimap_half_width));
    const int32_t my = round_half_even(static_cast<float>(down) * 0.5f * extent.minimap_cell_height);
    if (mx < 0 || mx > minimap.minimap_width || my < 0 || my > minimap.minimap_height) return false;
    mark = {mx, my, size.w, size.h};
    return true;
}

void draw_minimap_mark(Platform& platform, const MinimapMark& mark, int32_t colour) {
    // Many units share a mark's pixels on a big map: a mark that would only
    // write the colour its pixels already hold is left out, which leaves
    // every pixel as drawing it would. Whatever was drawn on them since
    // (another colour's mark, say) is what they hold, so order still counts.
    if (platform.caches_on() && platform.box_holds(mark.x, mark.y, mark.w, mark.h, colour)) return;
    platform.draw_box(mark.x, mark.y, mark.w, mark.h, colour);
}

void draw_minimap_mark(WorldLayer& game, int32_t tile_x, int32_t tile_y, int32_t colour) {
    MinimapMark mark;
    if (minimap_mark_box(game, minimap_mark_size(game.extent), tile_x, tile_y, mark))
        draw_minimap_mark(game.platform, mark, colour);
}

void draw_minimap_view(Platform& platform) { platform.draw_sprite(minimap_view, 0, 0); }

}  // namespace kw
