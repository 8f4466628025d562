// Pictures of the two building kinds. A building stands with the bottom of its picture on the
// bottom corner of its cell, so the bottom 32 rows are the cell diamond it occupies.
#pragma once
#include "canvas.h"
#include "iso.h"
#include "tiles.h"

namespace kwpack {

inline constexpr int building_w = 64;
inline constexpr int building_h = 72;

inline Rgb yard_at(int x, int y) {
    float n = noise(x, y, 5);
    Rgb c{172, 150, 112};
    if (n > 0.93f) c = {140, 120, 88};
    else if (n < 0.06f) c = {196, 176, 136};
    return c;
}

// The workshop: a low brick hall with a wide wooden gate, a metal roof, a window and a
// smoking chimney.
inline Image workshop_picture() {
    Image img(building_w, building_h);
    fill_ground(img, yard_at);
    Iso iso = cell_iso(img);
    const float x0 = -13, x1 = 13, y0 = -12, y1 = 12, wall = 13, ridge = 8;
    const Rgb brick_l{168, 88, 58}, brick_r{128, 64, 44}, mortar{190, 150, 120};
    const Rgb roof{104, 116, 136}, roof_dark{76, 86, 104}, roof_line{60, 68, 84};
    // Chimney at the back, drawn first so the roof covers its foot.
    draw_box(img, iso, 5, 9, -9, -5, wall, wall + ridge + 15, {{80, 50, 40}, {150, 74, 50}, {112, 56, 40}});
    fill_polygon(img, quad(iso, x0 - 1, y0 - 1, wall, x1 + 1, y0 - 1, wall, x1 + 1, 0, wall + ridge, x0 - 1, 0, wall + ridge), roof_dark);
    draw_box(img, iso, x0, x1, y0, y1, 0, wall, {brick_l, brick_l, brick_r});
    // Brick courses on both walls.
    for (float z = 3; z < wall; z += 3) {
        fill_polygon(img, quad(iso, x0, y1, z, x1, y1, z, x1, y1, z + 0.5f, x0, y1, z + 0.5f), mortar);
        fill_polygon(img, quad(iso, x1, y0, z, x1, y1, z, x1, y1, z + 0.5f, x1, y0, z + 0.5f), shade(mortar, 0.8f));
    }
    fill_polygon(img, {iso.at(x1, y0, wall), iso.at(x1, y1, wall), iso.at(x1, 0, wall + ridge)}, brick_r);
    fill_polygon(img, quad(iso, x0 - 1, y1 + 1, wall - 1, x1 + 1, y1 + 1, wall - 1, x1 + 1, 0, wall + ridge, x0 - 1, 0, wall + ridge), roof);
    for (float x = x0 + 3; x < x1; x += 4)
        fill_polygon(img, quad(iso, x, y1 + 1, wall - 1, x + 0.6f, y1 + 1, wall - 1, x + 0.6f, 0, wall + ridge, x, 0, wall + ridge), roof_line);
    // The wide gate with planks and a frame, and a window beside it.
    left_wall_rect(img, iso, y1, -9, 3, 0, 10, Rgb{84, 56, 32});
    left_wall_rect(img, iso, y1, -8, 2, 0, 9, Rgb{128, 88, 50});
    for (float x = -6; x < 2; x += 2.5f) left_wall_rect(img, iso, y1, x, x + 0.5f, 0, 9, Rgb{96, 64, 36});
    left_wall_rect(img, iso, y1, -8, 2, 4.2f, 4.8f, Rgb{96, 64, 36});
    left_wall_rect(img, iso, y1, 6, 10, 5, 10, Rgb{230, 200, 110});  // lit from the forge inside
    right_wall_rect(img, iso, x1, -7, -2, 5, 10, Rgb{60, 78, 112});
    right_wall_rect(img, iso, x1, 2, 7, 5, 10, Rgb{60, 78, 112});
    // Smoke above the chimney.
    Pt top = iso.at(7, -7, wall + ridge + 15);
    fill_ellipse(img, top.x, top.y - 3.0f, 3.0f, 2.5f, Rgb{150, 150, 150});
    fill_ellipse(img, top.x + 3.0f, top.y - 7.0f, 3.6f, 3.0f, Rgb{176, 176, 178});
    fill_ellipse(img, top.x + 7.0f, top.y - 11.0f, 4.0f, 3.2f, Rgb{204, 204, 206});
    keep_off_key(img);
    return img;
}

// The dwelling: a two-storey house with a slate roof, two rows of windows, a door with a step
// and a small garden in front.
inline Image dwelling_picture() {
    Image img(building_w, building_h);
    fill_ground(img, grass_at);
    Iso iso = cell_iso(img);
    const float s = 11.0f, wall = 22.0f, ridge = 12.0f;
    const Rgb wall_l{242, 228, 170}, wall_r{204, 186, 132};
    const Rgb roof{64, 84, 128}, roof_dark{46, 60, 94}, roof_line{36, 48, 78};
    const Rgb glass{70, 120, 170}, frame{250, 250, 245};
    fill_polygon(img, quad(iso, -2, s, 0, 2, s, 0, 2, 16, 0, -2, 16, 0), Rgb{196, 186, 170});
    draw_gabled_house(img, iso,
                      {s, wall, ridge, wall_l, wall_r, roof, roof_dark, roof_line, 3, 6, wall + 2,
                       {{130, 70, 56}, {176, 92, 70}, {136, 70, 54}}, 0.2f, 0.5f});
    // Windows with white frames on both floors; the door in the middle of the left wall.
    auto window_l = [&](float x, float z) {
        left_wall_rect(img, iso, s, x - 0.6f, x + 4.6f, z - 0.6f, z + 5.6f, frame);
        left_wall_rect(img, iso, s, x, x + 4, z, z + 5, glass);
    };
    auto window_r = [&](float y, float z) {
        right_wall_rect(img, iso, s, y - 0.6f, y + 4.6f, z - 0.6f, z + 5.6f, frame);
        right_wall_rect(img, iso, s, y, y + 4, z, z + 5, shade(glass, 0.85f));
    };
    window_l(-9, 4);
    window_l(5, 4);
    window_l(-9, 14);
    window_l(-2, 14);
    window_l(5, 14);
    window_r(-7, 4);
    window_r(3, 4);
    window_r(-7, 14);
    window_r(3, 14);
    left_wall_rect(img, iso, s, -2.6f, 2.6f, 0, 10, frame);
    left_wall_rect(img, iso, s, -2, 2, 0, 9.4f, Rgb{120, 40, 36});
    // Flower beds either side of the path.
    for (int i = 0; i < 6; ++i) {
        Pt p = iso.at(static_cast<float>(-9 + i * 3.2f), 14.0f, 0);
        fill_ellipse(img, p.x, p.y, 1.5f, 1.2f, i % 2 ? Rgb{240, 210, 60} : Rgb{220, 60, 60});
    }
    keep_off_key(img);
    return img;
}

}  // namespace kwpack
