// The four tile pictures: grass, house, tree grove and high-rise, each 64 wide with the
// cell's ground diamond in its bottom 32 rows.
#pragma once
#include <cmath>
#include <cstdint>

#include "canvas.h"
#include "iso.h"

namespace kwpack {

inline constexpr int tile_w = 64;
inline constexpr int tile_h = 32;

// A fixed per-pixel noise value in [0, 1), so the ground of every tile shares one texture.
inline float noise(int x, int y, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFF) / 65536.0f;
}

// True for the pixels of the cell diamond whose box starts at row `top` of the image. Rows
// grow by four pixels from 4 at the top corner to the full 64 in the middle two rows, so the
// diamond touches all four sides of its box and neighbouring cells leave no gap.
inline bool in_ground_diamond(int x, int y, int top) {
    int row = y - top;
    if (row < 0 || row >= tile_h) return false;
    int half = row < tile_h / 2 ? row : tile_h - 1 - row;
    return x >= 30 - 2 * half && x <= 33 + 2 * half;
}

// Grass: a few shades of green, light and dark speckles and short darker blades.
inline Rgb grass_at(int x, int y) {
    static const Rgb shades[4] = {{74, 142, 52}, {82, 152, 58}, {66, 132, 48}, {90, 160, 64}};
    float n = noise(x, y, 1);
    Rgb c = shades[static_cast<int>(n * 4.0f) & 3];
    // Soft patches: a slow wave darkens or lightens whole areas a little.
    float patch = std::sin(static_cast<float>(x) * 0.31f + static_cast<float>(y) * 0.57f) +
                  std::sin(static_cast<float>(x) * -0.23f + static_cast<float>(y) * 0.41f + 1.3f);
    c = shade(c, 1.0f + patch * 0.04f);
    float s = noise(x, y, 7);
    if (s > 0.975f) return {150, 190, 80};   // light speckle
    if (s < 0.03f) return {44, 96, 34};      // dark speckle
    if (noise(x, y - 1, 7) < 0.03f) return {52, 110, 40};  // the blade below a dark speckle
    return c;
}

inline Rgb paving_at(int x, int y) {
    float n = noise(x, y, 3);
    Rgb c{150, 148, 140};
    // Slab joints run along the two diamond directions.
    int u = (x + 2 * y) & 15, v = (x - 2 * y + 64) & 15;
    if (u == 0 || v == 0) c = {118, 116, 110};
    return shade(c, 0.94f + n * 0.1f);
}

template <class Ground>
void fill_ground(Image& img, Ground ground) {
    int top = img.h - tile_h;
    for (int y = top; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (in_ground_diamond(x, y, top)) img.set(x, y, ground(x, y - top));
}

inline Image grass_tile() {
    Image img(tile_w, tile_h);
    fill_ground(img, grass_at);
    return img;
}

// A cottage: cream walls in two shades, a red gable roof, windows, a door and a chimney.
inline Image house_tile() {
    Image img(tile_w, 64);
    fill_ground(img, grass_at);
    Iso iso = cell_iso(img);
    const float s = 11.0f, wall = 15.0f, ridge = 13.0f;
    const Rgb wall_l{232, 216, 178}, wall_r{188, 168, 136};
    const Rgb roof{196, 48, 36}, roof_dark{150, 34, 28}, roof_edge{110, 24, 20};
    // A path of trodden earth from the door to the cell's edge.
    fill_polygon(img, quad(iso, -3, s, 0, 1, s, 0, 1, 16, 0, -3, 16, 0), Rgb{168, 140, 96});
    draw_gabled_house(img, iso,
                      {s, wall, ridge, wall_l, wall_r, roof, roof_dark, roof_edge, -6, -3, wall + 4,
                       {{120, 60, 50}, {170, 80, 60}, {130, 62, 48}}, 0.25f, 0.6f});
    // Door and windows on the left wall, windows on the right wall and in the gable.
    left_wall_rect(img, iso, s, -3, 1, 0, 9, Rgb{110, 70, 40});
    left_wall_rect(img, iso, s, -9, -5, 5, 10, Rgb{60, 80, 120});
    left_wall_rect(img, iso, s, 4, 8, 5, 10, Rgb{60, 80, 120});
    right_wall_rect(img, iso, s, -8, -3, 5, 10, Rgb{52, 70, 108});
    right_wall_rect(img, iso, s, 2, 7, 5, 10, Rgb{52, 70, 108});
    right_wall_rect(img, iso, s, -2, 2, wall + 2, wall + 6, Rgb{52, 70, 108});
    keep_off_key(img);
    return img;
}

// One round-crowned tree whose trunk stands on the ground point (gx, gy).
inline void draw_tree(Image& img, float gx, float gy, float crown_r, float trunk_h, uint32_t salt) {
    const Rgb bark{96, 62, 34}, bark_dark{70, 44, 24};
    fill_rect(img, static_cast<int>(gx) - 2, static_cast<int>(gy - trunk_h), 2, static_cast<int>(trunk_h) + 1, bark);
    fill_rect(img, static_cast<int>(gx), static_cast<int>(gy - trunk_h), 2, static_cast<int>(trunk_h) + 1, bark_dark);
    float ccx = gx, ccy = gy - trunk_h - crown_r * 0.8f;
    // Leaves: a dark rim, lit towards the upper left, with clumps of lighter leaves.
    fill_ellipse_with(img, ccx, ccy, crown_r, crown_r * 0.92f, [&](int x, int y, float dx, float dy) {
        float light = -dx * 0.5f - dy * 0.6f;
        float n = noise(x, y, salt);
        Rgb base{40, 110, 40};
        if (light + n * 0.45f > 0.55f) base = {96, 168, 62};
        else if (light + n * 0.45f > 0.15f) base = {62, 140, 48};
        else if (light + n * 0.45f < -0.35f) base = {26, 78, 30};
        return base;
    });
}

inline Image tree_tile() {
    Image img(tile_w, 80);
    fill_ground(img, grass_at);
    Iso iso = cell_iso(img);
    // A small grove: back tree first, front tree last.
    struct T {
        float x, y, r, trunk;
    };
    const T trees[] = {{-7, -7, 12, 12}, {-5, 8, 9, 8}, {8, -5, 9, 8}, {6, 6, 10, 9}};
    uint32_t salt = 11;
    for (const T& t : trees) {
        Pt g = iso.at(t.x, t.y, 0);
        // A dark ground shadow under each tree.
        fill_ellipse(img, g.x + 1.0f, g.y, 6.0f, 2.5f, Rgb{48, 98, 38});
        draw_tree(img, g.x, g.y, t.r, t.trunk, salt++);
    }
    keep_off_key(img);
    return img;
}

// A high-rise block on a paved cell: concrete walls with rows of windows, a few lit.
inline Image highrise_tile() {
    Image img(tile_w, 128);
    fill_ground(img, paving_at);
    Iso iso = cell_iso(img);
    const float s = 13.0f, top = 92.0f;
    draw_box(img, iso, -s, s, -s, s, 0, top, {{126, 126, 132}, {204, 204, 210}, {152, 152, 162}});
    // A parapet line and the lift housing on the roof.
    draw_box(img, iso, -6, 2, -8, 0, top, top + 7, {{110, 110, 116}, {186, 186, 192}, {140, 140, 150}});
    thick_line(img, iso.at(6, -6, top), iso.at(6, -6, top + 16), 0.5f, Rgb{60, 60, 66});
    Rng rng(42);
    for (float z = 10; z + 5 <= top - 2; z += 8) {
        for (float u = -s + 2.5f; u + 3 <= s - 1; u += 6) {
            Rgb lit_l = rng.below(5) == 0 ? Rgb{238, 214, 120} : Rgb{56, 78, 118};
            Rgb lit_r = rng.below(6) == 0 ? Rgb{214, 190, 100} : Rgb{44, 62, 96};
            left_wall_rect(img, iso, s, u, u + 3.5f, z, z + 5, lit_l);
            right_wall_rect(img, iso, s, u, u + 3.5f, z, z + 5, lit_r);
        }
    }
    // Glass entrance on the ground floor.
    left_wall_rect(img, iso, s, -3, 4, 0, 7, Rgb{70, 110, 140});
    left_wall_rect(img, iso, s, 0.3f, 0.8f, 0, 7, Rgb{40, 50, 60});
    keep_off_key(img);
    return img;
}

}  // namespace kwpack
