// Small interface pictures: the arrow cursor, the target marker and the four buttons.
#pragma once
#include <cmath>
#include <string>

#include "canvas.h"

namespace kwpack {

// An arrow whose tip is the top-left pixel: white, ringed in black.
inline Image cursor_picture() {
    Image img(16, 24);
    // Vertices lie on pixel positions, so the tip and the left edge are whole pixels.
    const std::vector<Pt> arrow = {{0, 0}, {0, 18}, {4.2f, 14.2f}, {7.6f, 21.6f}, {10.2f, 20.4f}, {7, 13.4f}, {12.6f, 13.4f}};
    Image shape(16, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            if (point_in_polygon(arrow, static_cast<float>(x), static_cast<float>(y))) shape.set(x, y, Rgb{255, 255, 255});
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!shape.opaque(x, y)) continue;
            bool edge = !shape.opaque(x - 1, y) || !shape.opaque(x + 1, y) || !shape.opaque(x, y - 1) || !shape.opaque(x, y + 1);
            img.set(x, y, edge ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
        }
    return img;
}

// Red and white rings, flattened to the 2:1 tile aspect so they lie on the ground.
inline Image marker_picture() {
    Image img(32, 16);
    const Rgb red{214, 28, 28}, white{250, 250, 250}, rim{120, 10, 10};
    fill_ellipse_with(img, 16.0f, 8.0f, 16.0f, 8.0f, [&](int, int, float dx, float dy) {
        float r = std::sqrt(dx * dx + dy * dy);
        if (r > 0.9f) return rim;
        if (r > 0.72f) return red;
        if (r > 0.52f) return white;
        if (r > 0.30f) return red;
        if (r > 0.14f) return white;
        return red;
    });
    return img;
}

// 5 x 7 capital letters for the button labels, one string of 35 cells per letter.
inline const char* glyph(char c) {
    switch (c) {
        case 'A': return " ### #   ##   #######   ##   ##   #";
        case 'C': return " ### #   ##    #    #    #   # ### ";
        case 'D': return "#### #   ##   ##   ##   ##   ##### ";
        case 'E': return "######    #    #### #    #    #####";
        case 'G': return " ### #   ##    # ####   ##   # ####";
        case 'H': return "#   ##   ##   #######   ##   ##   #";
        case 'I': return " ###   #    #    #    #    #   ### ";
        case 'L': return "#    #    #    #    #    #    #####";
        case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
        case 'P': return "#### #   ##   ##### #    #    #    ";
        case 'R': return "#### #   ##   ##### # #  #  # #   #";
        case 'S': return " ### #   ##     ###     ##   # ### ";
        case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
        default: return "                                   ";
    }
}

inline void draw_label(Image& img, const std::string& text, int x, int y, Rgb c) {
    for (char ch : text) {
        const char* g = glyph(ch);
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 5; ++i)
                if (g[j * 5 + i] == '#') img.set(x + i, y + j, c);
        x += 6;
    }
}

// A raised grey button with a bevelled edge and its label in the middle.
inline Image button_picture(const std::string& label) {
    const int w = 80, h = 20;
    Image img(w, h, Rgb{192, 194, 204});
    for (int x = 0; x < w; ++x) {
        img.set(x, 0, Rgb{250, 250, 252});
        img.set(x, 1, Rgb{226, 228, 234});
        img.set(x, h - 2, Rgb{128, 130, 140});
        img.set(x, h - 1, Rgb{64, 66, 74});
    }
    for (int y = 0; y < h; ++y) {
        img.set(0, y, Rgb{250, 250, 252});
        img.set(1, y, Rgb{226, 228, 234});
        img.set(w - 2, y, Rgb{128, 130, 140});
        img.set(w - 1, y, Rgb{64, 66, 74});
    }
    img.set(0, h - 1, Rgb{64, 66, 74});
    img.set(w - 1, 0, Rgb{64, 66, 74});
    int tw = static_cast<int>(label.size()) * 6 - 1;
    draw_label(img, label, (w - tw) / 2, (h - 7) / 2, Rgb{24, 26, 40});
    return img;
}

}  // namespace kwpack
