// Isometric drawing for tiles and buildings: a tiny 3D-to-screen projection and box faces.
//
// World axes of one cell: X runs down-right on screen, Y down-left, Z up. A cell's ground
// square is X, Y in [-16, 16]; it projects onto the 64 x 32 diamond, two screen pixels across
// and one down per unit, which is the 2:1 slope of the tile edges.
#pragma once
#include <vector>

#include "canvas.h"

namespace kwpack {

inline constexpr float cell_half = 16.0f;

struct Iso {
    float cx, cy;  // screen position of the ground centre of the cell
    Pt at(float x, float y, float z) const { return {cx + (x - y), cy + (x + y) * 0.5f - z}; }
};

inline std::vector<Pt> quad(const Iso& iso, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                            float y2, float z2, float x3, float y3, float z3) {
    return {iso.at(x0, y0, z0), iso.at(x1, y1, z1), iso.at(x2, y2, z2), iso.at(x3, y3, z3)};
}

// The ground diamond of a whole cell with the image's bottom row as its bottom corner.
inline Iso cell_iso(const Image& img) { return {static_cast<float>(img.w) * 0.5f, static_cast<float>(img.h) - cell_half}; }

struct BoxColours {
    Rgb top, left, right;
};

// A box standing on the ground square [x0, x1] x [y0, y1] from height z0 to z1. Only the
// three faces that look towards the viewer are drawn: the top, the face at Y = y1 (left on
// screen) and the face at X = x1 (right on screen).
inline void draw_box(Image& img, const Iso& iso, float x0, float x1, float y0, float y1, float z0, float z1,
                     const BoxColours& c) {
    fill_polygon(img, quad(iso, x1, y0, z0, x1, y1, z0, x1, y1, z1, x1, y0, z1), c.right);
    fill_polygon(img, quad(iso, x0, y1, z0, x1, y1, z0, x1, y1, z1, x0, y1, z1), c.left);
    fill_polygon(img, quad(iso, x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1), c.top);
}

// A rectangle on the left face (Y = y): from x0 to x1 along the wall, z0 to z1 high.
// A gabled house on the cell: half side s, walls up to `wall`, a ridge `ridge`
// above them running across the cell, a chimney behind the ridge, and darker
// bands along the front slope every `band_step` of its length.
struct GabledHouse {
    float s, wall, ridge;
    Rgb wall_l, wall_r, roof, roof_back, roof_band;
    float chimney_x0, chimney_x1, chimney_z0;
    BoxColours chimney;
    float band_step, band_width;
};

inline void draw_gabled_house(Image& img, const Iso& iso, const GabledHouse& h) {
    const float s = h.s, wall = h.wall, ridge = h.ridge;
    // Back slope first; the walls and the front slope cover most of it.
    fill_polygon(img, quad(iso, -s - 2, -s - 2, wall - 1, s + 2, -s - 2, wall - 1, s + 2, 0, wall + ridge, -s - 2, 0, wall + ridge),
                 h.roof_back);
    draw_box(img, iso, h.chimney_x0, h.chimney_x1, -7, -4, h.chimney_z0, wall + ridge + 5, h.chimney);
    draw_box(img, iso, -s, s, -s, s, 0, wall, {h.wall_l, h.wall_l, h.wall_r});
    // Gable end above the right wall.
    fill_polygon(img, {iso.at(s, -s, wall), iso.at(s, s, wall), iso.at(s, 0, wall + ridge)}, h.wall_r);
    fill_polygon(img, quad(iso, -s - 2, s + 2, wall - 1, s + 2, s + 2, wall - 1, s + 2, 0, wall + ridge, -s - 2, 0, wall + ridge),
                 h.roof);
    for (float t = h.band_step; t < 1.0f; t += h.band_step) {
        float yy = (s + 2) * (1.0f - t), zz = wall - 1 + (ridge + 1) * t;
        fill_polygon(img,
                     quad(iso, -s - 2, yy, zz, s + 2, yy, zz, s + 2, yy - h.band_width, zz + h.band_width, -s - 2,
                          yy - h.band_width, zz + h.band_width),
                     h.roof_band);
    }
}

inline void left_wall_rect(Image& img, const Iso& iso, float y, float x0, float x1, float z0, float z1, Rgb c) {
    fill_polygon(img, quad(iso, x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1), c);
}

// A rectangle on the right face (X = x): from y0 to y1 along the wall.
inline void right_wall_rect(Image& img, const Iso& iso, float x, float y0, float y1, float z0, float z1, Rgb c) {
    fill_polygon(img, quad(iso, x, y0, z0, x, y1, z0, x, y1, z1, x, y0, z1), c);
}

}  // namespace kwpack
