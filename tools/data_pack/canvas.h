// Pixel canvas of the data pack generator: shapes, outlines, scaling and 24-bit BMP output.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "mapgen/seeded_random.h"

namespace kwpack {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The engine's colour key: every pixel of this colour is left out when a sprite is drawn.
inline constexpr Rgb key{255, 0, 255};

// A colour scaled in brightness (f below 1 darkens), kept away from the colour key.
inline Rgb shade(Rgb c, float f) {
    auto ch = [f](uint8_t v) {
        float s = static_cast<float>(v) * f;
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(s)), 0, 255));
    };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

inline Rgb mix(Rgb a, Rgb b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(x) * (1.0f - t) + static_cast<float>(y) * t));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// The engine's seeded generator, so every run writes the same bytes on every platform.
using Rng = kw::SeededRandom;

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;

    Image() = default;
    Image(int width, int height, Rgb fill = key) : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Rgb at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
    void set(int x, int y, Rgb c) {
        if (inside(x, y)) px[static_cast<size_t>(y * w + x)] = c;
    }
    bool opaque(int x, int y) const { return inside(x, y) && !(at(x, y) == key); }
};

struct Pt {
    float x, y;
};

// Pixel (x, y) is the unit square whose centre is (x + 0.5, y + 0.5); a shape covers the
// pixels whose centres it contains (points on an edge count as inside).
inline bool point_in_polygon(const std::vector<Pt>& poly, float px, float py) {
    bool in = false;
    size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        // On the edge itself: inside.
        float cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        float dot = (px - a.x) * (px - b.x) + (py - a.y) * (py - b.y);
        float len = std::hypot(b.x - a.x, b.y - a.y);
        if (len > 0.0f && std::fabs(cross) / len <= 0.02f && dot <= 0.0f) return true;
        if ((a.y > py) != (b.y > py)) {
            float xc = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
            if (px < xc) in = !in;
        }
    }
    return in;
}

template <class ColourAt>
void fill_polygon_with(Image& img, const std::vector<Pt>& poly, ColourAt colour_at) {
    if (poly.size() < 3) return;
    float x0 = poly[0].x, x1 = poly[0].x, y0 = poly[0].y, y1 = poly[0].y;
    for (const Pt& p : poly) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), ix1 = std::min(img.w - 1, static_cast<int>(std::ceil(x1)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1), iy1 = std::min(img.h - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x)
            if (point_in_polygon(poly, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                img.set(x, y, colour_at(x, y));
}

inline void fill_polygon(Image& img, const std::vector<Pt>& poly, Rgb c) {
    fill_polygon_with(img, poly, [c](int, int) { return c; });
}

inline void fill_rect(Image& img, int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) img.set(i, j, c);
}

// Ellipse by centre and radii, in pixel-centre coordinates.
template <class ColourAt>
void fill_ellipse_with(Image& img, float cx, float cy, float rx, float ry, ColourAt colour_at) {
    for (int y = std::max(0, static_cast<int>(cy - ry) - 1); y <= std::min(img.h - 1, static_cast<int>(cy + ry) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(cx - rx) - 1); x <= std::min(img.w - 1, static_cast<int>(cx + rx) + 1); ++x) {
            float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) img.set(x, y, colour_at(x, y, dx, dy));
        }
}

inline void fill_ellipse(Image& img, float cx, float cy, float rx, float ry, Rgb c) {
    fill_ellipse_with(img, cx, cy, rx, ry, [c](int, int, float, float) { return c; });
}

// A thick line as a capsule between two points.
inline void thick_line(Image& img, Pt a, Pt b, float radius, Rgb c) {
    int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) - radius) - 1);
    int x1 = std::min(img.w - 1, static_cast<int>(std::max(a.x, b.x) + radius) + 1);
    int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y) - radius) - 1);
    int y1 = std::min(img.h - 1, static_cast<int>(std::max(a.y, b.y) + radius) + 1);
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float t = len2 > 0.0f ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
            if (ex * ex + ey * ey <= radius * radius) img.set(x, y, c);
        }
}

// Rings every opaque shape with a one-pixel border on its transparent side, so small
// figures stay readable on any ground.
inline void outline(Image& img, Rgb c) {
    Image src = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (src.opaque(x, y)) continue;
            if (src.opaque(x - 1, y) || src.opaque(x + 1, y) || src.opaque(x, y - 1) || src.opaque(x, y + 1))
                img.set(x, y, c);
        }
}

inline Image mirrored(const Image& img) {
    Image out(img.w, img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) out.set(img.w - 1 - x, y, img.at(x, y));
    return out;
}

// Copies src onto dst at (ox, oy), leaving out the colour key.
inline void blit(Image& dst, const Image& src, int ox, int oy) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.opaque(x, y)) dst.set(ox + x, oy + y, src.at(x, y));
}

// Box-filtered shrink to w x h: a target pixel is opaque when most of its area is, and
// then takes the mean of the opaque source pixels under it.
inline Image shrink(const Image& src, int w, int h) {
    Image out(w, h);
    float sx = static_cast<float>(src.w) / static_cast<float>(w), sy = static_cast<float>(src.h) / static_cast<float>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int x0 = static_cast<int>(static_cast<float>(x) * sx), x1 = std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) * sx));
            int y0 = static_cast<int>(static_cast<float>(y) * sy), y1 = std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) * sy));
            int n = 0, on = 0, r = 0, g = 0, b = 0;
            for (int j = y0; j < y1 && j < src.h; ++j)
                for (int i = x0; i < x1 && i < src.w; ++i) {
                    ++n;
                    if (!src.opaque(i, j)) continue;
                    ++on;
                    Rgb c = src.at(i, j);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            if (on * 2 >= n && on > 0)
                out.set(x, y, Rgb{static_cast<uint8_t>(r / on), static_cast<uint8_t>(g / on), static_cast<uint8_t>(b / on)});
        }
    return out;
}

// Pulls every opaque pixel that comes close to the colour key back to a plain colour, so
// no drawn pixel can be mistaken for transparency.
inline void keep_off_key(Image& img) {
    for (Rgb& c : img.px) {
        if (c == key) continue;
        int d = std::abs(c.r - 255) + c.g + std::abs(c.b - 255);
        if (d < 96) c.g = static_cast<uint8_t>(std::min(255, c.g + 96));
    }
}

// Uncompressed 24-bit BMP, bottom-up, rows padded to four bytes.
inline std::string bmp_bytes(const Image& img) {
    const uint32_t row = static_cast<uint32_t>((img.w * 3 + 3) & ~3);
    const uint32_t data = row * static_cast<uint32_t>(img.h);
    std::string out;
    auto u16 = [&out](uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&u16](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32(54 + data);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(img.w));
    u32(static_cast<uint32_t>(img.h));
    u16(1);
    u16(24);
    u32(0);
    u32(data);
    u32(2835);  // 72 dots per inch
    u32(2835);
    u32(0);
    u32(0);
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            Rgb c = img.at(x, y);
            out.push_back(static_cast<char>(c.b));
            out.push_back(static_cast<char>(c.g));
            out.push_back(static_cast<char>(c.r));
        }
        for (uint32_t p = static_cast<uint32_t>(img.w * 3); p < row; ++p) out.push_back('\0');
    }
    return out;
}

}  // namespace kwpack
