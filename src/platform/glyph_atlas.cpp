/*
 * Turns pre-drawn glyph faces into bytes and back, lays text out from them and copies the result
 * onto a surface. atlas_bytes and read_atlas mirror each other field by field, so a change to one
 * needs the same change in the other. lay_out_text takes one loaded face, indexes its glyphs by
 * text byte and builds a strip of 0 and 1 cells, which put_text_strip clips and colours. The
 * limits checked on reading keep the later size and position arithmetic within range.
 */
#include "platform/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/text_encoding.h"

namespace kw {
namespace {

constexpr char magic[4] = {'K', 'W', 'G', 'A'};
// read_atlas accepts this number alone, so any change to the order or meaning of the stored fields
// needs a new one.
constexpr uint32_t version = 2;
constexpr uint32_t most_faces = 64;
constexpr uint32_t longest_name = 256;
constexpr int32_t largest_glyph_side = 1024;
constexpr int32_t largest_pixels = 512;
// In 1/64 pixel, so 4096 pixels; it bounds kerning values as well as advances.
constexpr int32_t largest_advance = 64 * 4096;
// Longest text laid out at once, as on the desktop.
constexpr size_t longest_text = 4096;

// Comparing lengths first is sound because Windows-1252 has one byte per letter, so folding never
// changes a length.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_case_cp1252(a[i]) != fold_case_cp1252(b[i])) return false;
    return true;
}

// Writes the low 32 bits, lowest byte first, whatever the host's byte order. The int64_t parameter
// takes signed and unsigned fields alike; -1 becomes FF FF FF FF and i32 reads it back as -1.
void put32(std::string& out, int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFFu));
}

// Cursor over the stored bytes, which it refers to and does not copy. A failure clears ok for
// good, so callers can read several fields and test once. Since at starts within the bytes and
// moves only after a length check, size() - at cannot wrap.
struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    uint32_t u32() {
        if (bytes.size() - at < 4) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        at += 4;
        return v;
    }
    int32_t i32(int32_t low, int32_t high) {
        // A value out of range counts as a failure just like a short read, and 0 is handed back so
        // that no wild number is used before ok is tested.
        const auto v = static_cast<int32_t>(u32());
        if (v < low || v > high) ok = false;
        return ok ? v : 0;
    }
    std::string take(size_t n) {
        if (!ok || bytes.size() - at < n) {
            ok = false;
            return {};
        }
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
};

// Floor of a 1/64-pixel position, in pixels.
int64_t floor_pixels(int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

}  // namespace

// Size must match exactly, except that an empty name with 0 pixels finds the first face stored
// under the empty name, whatever its size. The pointer refers into faces and lasts only while that
// vector is unchanged.
const AtlasFace* GlyphAtlas::find(const std::string& name, int32_t pixels) const {
    for (const AtlasFace& f : faces)
        if (same_name(f.name, name) && ((name.empty() && pixels == 0) || f.pixels == pixels)) return &f;
    return nullptr;
}

std::string atlas_bytes(const GlyphAtlas& atlas) {
    std::string out(magic, sizeof magic);
    put32(out, version);
    put32(out, static_cast<int64_t>(atlas.faces.size()));
    for (const AtlasFace& f : atlas.faces) {
        put32(out, static_cast<int64_t>(f.name.size()));
        out += f.name;
        put32(out, f.pixels);
        put32(out, f.ascent);
        put32(out, f.height);
        for (const AtlasGlyph& g : f.glyphs) {
            put32(out, g.advance);
            put32(out, g.left);
            put32(out, g.top);
            put32(out, g.width);
            put32(out, g.rows);
            put32(out, g.box_left);
            put32(out, g.box_right);
            put32(out, g.box_top);
            put32(out, g.box_bottom);
            // No ink length is stored: the reader derives it as width times rows, so ink must hold
            // exactly that many cells or every later field shifts.
            for (uint8_t c : g.ink) out.push_back(static_cast<char>(c ? 1 : 0));
        }
        put32(out, static_cast<int64_t>(f.kerning.size()));
        for (const auto& [pair, kern] : f.kerning) {
            put32(out, pair);
            put32(out, kern);
        }
    }
    return out;
}

// All or nothing: a wrong header, a short read, a value out of range or bytes left over at the end
// give nothing, never a partial atlas.
std::optional<GlyphAtlas> read_atlas(const std::string& bytes) {
    if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return std::nullopt;
    Reader r{bytes, sizeof magic};
    if (r.u32() != version) return std::nullopt;
    const uint32_t count = r.u32();
    if (!r.ok || count > most_faces) return std::nullopt;
    GlyphAtlas atlas;
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        AtlasFace f;
        const uint32_t name_size = r.u32();
        if (name_size > longest_name) return std::nullopt;
        f.name = r.take(name_size);
        f.pixels = r.i32(0, largest_pixels);
        f.ascent = r.i32(-largest_glyph_side, largest_glyph_side);
        f.height = r.i32(0, largest_glyph_side);
        for (AtlasGlyph& g : f.glyphs) {
            g.advance = r.i32(-largest_advance, largest_advance);
            g.left = r.i32(-largest_glyph_side, largest_glyph_side);
            g.top = r.i32(-largest_glyph_side, largest_glyph_side);
            g.width = r.i32(0, largest_glyph_side);
            g.rows = r.i32(0, largest_glyph_side);
            g.box_left = r.i32(-largest_glyph_side, largest_glyph_side);
            g.box_right = r.i32(-largest_glyph_side, largest_glyph_side);
            g.box_top = r.i32(-largest_glyph_side, largest_glyph_side);
            g.box_bottom = r.i32(-largest_glyph_side, largest_glyph_side);
            // Tested before the ink is taken, so the sides are known to be 0 to 1024 and their
            // product is at most 1048576 cells.
            if (!r.ok) return std::nullopt;
            const std::string ink = r.take(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
            g.ink.assign(ink.begin(), ink.end());
        }
        const uint32_t pairs = r.u32();
        // 65536 is the number of possible pairs of two bytes.
        if (!r.ok || pairs > 256u * 256u) return std::nullopt;
        for (uint32_t k = 0; k < pairs && r.ok; ++k) {
            const uint32_t pair = r.u32();
            const int32_t kern = r.i32(-largest_advance, largest_advance);
            if (pair > 0xFFFFu) return std::nullopt;
            f.kerning[static_cast<uint16_t>(pair)] = kern;
        }
        atlas.faces.push_back(std::move(f));
    }
    if (!r.ok || r.at != bytes.size()) return std::nullopt;
    return atlas;
}

TextStrip lay_out_text(const AtlasFace& face, const std::string& text) {
    // Without a NUL, find gives npos and the length limit decides.
    const std::string bytes = text.substr(0, std::min(longest_text, text.find('\0')));
    struct Placed {
        const AtlasGlyph* glyph;
        int64_t x, y;
    };
    std::vector<Placed> placed;
    placed.reserve(bytes.size());
    // The pen moves in 1/64 pixels; each glyph sits at the pixel below its
    // pen position. The strip spans the outline boxes of all glyphs, the
    // pen's end and at least the face's height; the ink is drawn from its
    // top-left corner, which a box reaching left of the pen or above the top
    // moves.
    int64_t pen = 0, min_x = 0, max_x = 0, min_y = 0, max_y = face.height;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        const AtlasGlyph& g = face.glyphs[b];
        // Rounding down applies to the place alone, while pen keeps its fraction. With advances of
        // 100, glyphs start at pixels 0, 1 and 3; rounding each advance would put the third at 2.
        const int64_t x = floor_pixels(pen);
        placed.push_back({&g, x + g.left, int64_t{face.ascent} - g.top});
        min_x = std::min(min_x, x + g.box_left);
        max_x = std::max(max_x, x + g.box_right);
        min_y = std::min(min_y, int64_t{face.ascent} - g.box_top);
        max_y = std::max(max_y, int64_t{face.ascent} - g.box_bottom);
        pen += g.advance;
        if (i + 1 < bytes.size()) {
            const auto next = static_cast<uint8_t>(bytes[i + 1]);
            // The key has the left byte high: 'A' (0x41) before 'V' (0x56) is 0x4156, the same
            // form the atlas stores.
            if (auto k = face.kerning.find(static_cast<uint16_t>((b << 8) | next)); k != face.kerning.end())
                pen += k->second;
        }
    }
    // Counts the advance after the last glyph, so a trailing space can still widen the strip.
    max_x = std::max(max_x, floor_pixels(pen));
    TextStrip strip;
    if (placed.empty() || max_x <= min_x) return strip;
    strip.width = static_cast<int32_t>(max_x - min_x);
    strip.height = static_cast<int32_t>(max_y - min_y);
    strip.cells.assign(static_cast<size_t>(strip.width) * static_cast<size_t>(strip.height), 0);
    for (const Placed& p : placed) {
        const AtlasGlyph& g = *p.glyph;
        for (int32_t row = 0; row < g.rows; ++row) {
            // min_y starts at 0 and only falls, so this shifts all glyphs down by the overhang:
            // with min_y at -2, row 0 of the strip is y -2.
            const int64_t sy = p.y + std::max<int64_t>(0, -min_y) + row;
            if (sy < 0 || sy >= strip.height) continue;
            for (int32_t col = 0; col < g.width; ++col) {
                if (!g.ink[static_cast<size_t>(row) * static_cast<size_t>(g.width) + static_cast<size_t>(col)])
                    continue;
                const int64_t sx = p.x + std::max<int64_t>(0, -min_x) + col;
                if (sx >= 0 && sx < strip.width)
                    strip.cells[static_cast<size_t>(sy) * static_cast<size_t>(strip.width) + static_cast<size_t>(sx)] =
                        1;
            }
        }
    }
    return strip;
}

void put_text_strip(Surface& target, int64_t x0, int64_t y0, int32_t width, int32_t height, const uint8_t* cells,
                    size_t pitch, uint32_t ink, bool transparent, uint32_t background) {
    target.note_written(x0, y0, x0 + width, y0 + height);
    for (int32_t y = 0; y < height; ++y) {
        const int64_t ty = y0 + y;
        if (ty < 0 || ty >= target.height) continue;
        const uint8_t* src = cells + static_cast<size_t>(y) * pitch;
        uint32_t* dst = target.row(static_cast<int32_t>(ty));
        // Clips columns once per row. With x0 = -3, width 10 and a target 5 wide, x runs from 3 to
        // 7 and fills target columns 0 to 4; a strip wholly to one side leaves the range empty.
        const int64_t from = std::max<int64_t>(0, -x0);
        const int64_t to = std::min<int64_t>(width, target.width - x0);
        for (int64_t x = from; x < to; ++x) {
            if (src[x] != 0) dst[x0 + x] = ink;
            else if (!transparent) dst[x0 + x] = background;
        }
    }
}

}  // namespace kw
