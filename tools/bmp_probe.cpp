// bmp_probe: reads a BMP file for the real-window tests.
//
//   bmp_probe FILE [X Y]...
//       prints "WIDTH HEIGHT BITS" and then, for each point, "X Y RRGGBB"
//   bmp_probe find FILE PATTERN [KEY]
//       prints "X Y" for every place where all pixels of PATTERN except those
//       of colour KEY (hex RRGGBB, default FF00FF) equal FILE's pixels; the
//       first 100 places, in rows from the top
//   bmp_probe at FILE PATTERN X Y [ROW0 ROW1] [KEY]
//       compares PATTERN's pixels except those of colour KEY with FILE's
//       pixels, PATTERN's top-left at X Y, only its rows ROW0 to ROW1 - 1 when
//       given; prints "match" or "differ N" (N pixels differ or lie outside)
//   bmp_probe shift BEFORE AFTER X Y W H
//       prints "DX DY" for every offset (DY within -128..128) at which AFTER
//       shows the rectangle X Y W H of BEFORE exactly; the first 10
//   bmp_probe count FILE RRGGBB X Y W H
//       prints how many pixels of colour RRGGBB the rectangle holds
//   bmp_probe shrunk SCREEN SHOT X Y W H
//       SCREEN shows SHOT scaled down to fit, aspect kept, centred; compares
//       the screen pixels that show only SHOT's rectangle X Y W H with SHOT
//       averaged over the area each covers (an exact box filter) and with
//       SHOT's nearest pixel; prints "filtered MAX MEAN nearest MAX", the
//       largest and the mean channel difference
//
// Reads uncompressed BMPs of 1, 4, 8, 24 and 32 bits (32 also with
// bitfields), bottom-up or top-down. Exit status: 0 done, 1 a file that is
// not such a BMP or a point outside it, 2 bad arguments, 3 no place found or
// the pattern differs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Pixels lie row after row: in a picture 10 wide, (3, 2) is entry 23. at() checks no bounds, so
// callers must test a point before they ask for it.
struct Picture {
    int32_t width = 0, height = 0, bits = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top
    uint32_t at(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Little-endian reads without a bounds check; the caller must know that the bytes are there.
uint32_t u16(const std::vector<uint8_t>& d, size_t at) { return d[at] | (uint32_t{d[at + 1]} << 8); }
uint32_t u32(const std::vector<uint8_t>& d, size_t at) { return u16(d, at) | (u16(d, at + 2) << 16); }

// Value of one channel of a bitfield pixel, scaled to 0..255.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    // Without this return the loop below would look for a set bit that does not exist.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t max = mask >> shift;
    // Half of max is added so that the division rounds to nearest: value 16 of a 5-bit channel
    // gives (4080 + 15) / 31 = 132. An 8-bit channel comes out unchanged. The product needs 64
    // bits because a mask may be wider than 24 bits.
    return static_cast<uint32_t>((uint64_t{(pixel & mask) >> shift} * 255u + max / 2) / max);
}

// Reads the whole file, checks the headers and unpacks each depth to 0xRRGGBB with the top row
// first. On failure it returns false with the reason in why; pic is untouched then, because the
// checks all come before the first write to it.
bool read_bmp(const std::string& path, Picture& pic, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    // The comma form sets the reason and then returns false; the same form is used for the other
    // failures.
    if (!in) return why = "cannot open", false;
    // Far above any test picture; keeps a hostile header from asking for gigabytes.
    constexpr size_t max_file = size_t{256} << 20;
    std::vector<uint8_t> d;
    char buf[65536];
    // The last block is usually short, which makes read() fail although bytes arrived, so gcount()
    // decides: 70000 bytes come as 65536 and then 4464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        d.insert(d.end(), buf, buf + in.gcount());
        if (d.size() > max_file) return why = "file too large", false;
    }
    // 26 bytes are the 14-byte file header and the smallest info header of 12, which covers the
    // fixed offsets read in that branch.
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return why = "not a BMP", false;
    const uint32_t data_at = u32(d, 10);
    const uint32_t header = u32(d, 14);
    int64_t w = 0, h = 0;
    uint32_t planes = 0, bits = 0, compression = 0, colours_used = 0;
    uint32_t masks[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    size_t palette_at = 14 + header;
    size_t palette_entry = 4;
    // The old 12-byte header has 16-bit sizes and palette entries of three bytes, without the
    // fourth padding byte of the later ones.
    if (header == 12) {
        w = u16(d, 18);
        h = static_cast<int16_t>(u16(d, 20));
        planes = u16(d, 22);
        bits = u16(d, 24);
        palette_entry = 3;
    } else if (header >= 40 && d.size() >= 14 + size_t{40}) {
        w = static_cast<int32_t>(u32(d, 18));
        // The sign must survive: a negative height marks a picture stored from the top row down.
        h = static_cast<int32_t>(u32(d, 22));
        planes = u16(d, 26);
        bits = u16(d, 28);
        compression = u32(d, 30);
        colours_used = u32(d, 46);
        if (compression == 3) {
            // Masks follow a 40-byte header, or sit inside a larger one.
            const size_t mask_at = 54;
            if (d.size() < mask_at + 12) return why = "truncated header", false;
            // The masks come in the order red, green, blue and replace the defaults, which
            // describe plain 32-bit pixels.
            for (int i = 0; i < 3; ++i) masks[i] = u32(d, mask_at + 4 * static_cast<size_t>(i));
            if (header == 40) palette_at += 12;
        }
    } else {
        return why = "unknown header", false;
    }
    if (planes != 1) return why = "bad planes", false;
    if (!(compression == 0 || (compression == 3 && bits == 32))) return why = "compressed", false;
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32)) return why = "unsupported depth", false;
    const bool top_down = h < 0;
    // h is 64 bits wide, so even the lowest 32-bit value can be negated.
    if (top_down) h = -h;
    if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return why = "bad size", false;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which round up to 3 words or
    // 12 bytes.
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap. Dividing by the stride
    // counts whole rows, so the last row needs its padding as well.
    if (data_at > d.size() || (d.size() - data_at) / stride < static_cast<size_t>(h))
        return why = "truncated pixels", false;

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        // A count of 0, or one larger than the depth can index, means the full table: 4 bits with
        // 20 colours given reads 16.
        size_t n = colours_used != 0 && colours_used <= (1u << bits) ? colours_used : (size_t{1} << bits);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = palette_at + i * palette_entry;
            // Only the blue, green and red bytes are needed, so a last entry without its fourth
            // byte still passes.
            if (at + 3 > d.size()) return why = "truncated palette", false;
            palette.push_back((uint32_t{d[at + 2]} << 16) | (uint32_t{d[at + 1]} << 8) | d[at]);
        }
    }

    pic.width = static_cast<int32_t>(w);
    pic.height = static_cast<int32_t>(h);
    pic.bits = static_cast<int32_t>(bits);
    pic.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int64_t y = 0; y < h; ++y) {
        // Bottom-up files are flipped here: with 10 rows, picture row 0 is file row 9.
        const uint8_t* row = d.data() + data_at + stride * static_cast<size_t>(top_down ? y : h - 1 - y);
        for (int64_t x = 0; x < w; ++x) {
            uint32_t c = 0;
            if (bits == 24) {
                const uint8_t* p = row + 3 * x;
                c = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            } else if (bits == 32) {
                const uint8_t* p = row + 4 * x;
                const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
                // The fourth byte has no part in the result unless a mask covers it, so alpha is
                // dropped.
                c = (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
            } else {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0. At 8 bits the shift is 0 and the mask keeps the whole byte.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A palette may be shorter than the depth allows; an index beyond it becomes black
                // instead of an error.
                c = index < palette.size() ? palette[index] : 0;
            }
            pic.pixels[static_cast<size_t>(y * w + x)] = c;
        }
    }
    return true;
}

// The whole argument must be a decimal number, so both "12x" and an empty string fail. v is
// written even when the result is false.
bool parse_int(const char* s, int64_t& v) {
    char* end = nullptr;
    v = std::strtoll(s, &end, 10);
    return end != s && *end == '\0';
}

// Returns the exit status of the program, 0 or 1. The reason goes to stderr, so stdout carries
// only results.
int load_or_complain(const std::string& path, Picture& pic) {
    std::string why;
    if (read_bmp(path, pic, why)) return 0;
    std::fprintf(stderr, "bmp_probe: %s: %s\n", path.c_str(), why.c_str());
    return 1;
}

// Tries each place where the pattern fits completely inside the picture, comparing exact colours.
int find(const std::string& file, const std::string& pattern_file, uint32_t key) {
    Picture shot, pattern;
    if (load_or_complain(file, shot) != 0 || load_or_complain(pattern_file, pattern) != 0) return 1;
    struct Point { int32_t x, y; uint32_t c; };
    // The pixels that count are gathered once. Those of the key colour are left out and so match
    // anything, and the search does not have to test for the key again.
    std::vector<Point> shown;
    for (int32_t y = 0; y < pattern.height; ++y)
        for (int32_t x = 0; x < pattern.width; ++x)
            if (pattern.at(x, y) != key) shown.push_back({x, y, pattern.at(x, y)});
    // A pattern of nothing but key colour would match everywhere, so it is an error with status 1,
    // not a result.
    if (shown.empty()) {
        std::fprintf(stderr, "bmp_probe: %s has no pixel outside the key colour\n", pattern_file.c_str());
        return 1;
    }
    int found = 0;
    // A pattern larger than the picture never enters the loops and ends as not found, status 3.
    // Both loops test the limit so that output stops at the 100th place.
    for (int32_t y = 0; y + pattern.height <= shot.height && found < 100; ++y)
        for (int32_t x = 0; x + pattern.width <= shot.width && found < 100; ++x) {
            bool same = true;
            // The first wrong pixel settles a place, which keeps the search short on most
            // pictures.
            for (const Point& p : shown)
                if (shot.at(x + p.x, y + p.y) != p.c) {
                    same = false;
                    break;
                }
            if (same) {
                std::printf("%d %d\n", x, y);
                ++found;
            }
        }
    return found > 0 ? 0 : 3;
}

// Takes a whole hex argument up to FFFFFF. colour is written only on success, so a default set by
// the caller survives a failure.
bool parse_colour(const char* s, uint32_t& colour) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 16);
    if (end == s || *end != '\0' || v > 0xFFFFFFul) return false;
    colour = static_cast<uint32_t>(v);
    return true;
}

// Compares at one given place. Unlike in find, the pattern may hang over the edge of the picture;
// its pixels out there count as differing.
int compare_at(const std::string& file, const std::string& pattern_file, int64_t x0, int64_t y0, int64_t row0,
               int64_t row1, uint32_t key) {
    Picture shot, pattern;
    if (load_or_complain(file, shot) != 0 || load_or_complain(pattern_file, pattern) != 0) return 1;
    // Rows are cut to the pattern: with a height of 72, rows 40 to 100 become 40 to 71. The
    // caller's default end, the largest integer, becomes the height in the same way.
    row0 = std::max<int64_t>(row0, 0);
    row1 = std::min<int64_t>(row1, pattern.height);
    int64_t compared = 0, differ = 0;
    for (int64_t y = row0; y < row1; ++y)
        for (int32_t x = 0; x < pattern.width; ++x) {
            const uint32_t c = pattern.at(x, static_cast<int32_t>(y));
            if (c == key) continue;
            ++compared;
            const int64_t sx = x0 + x, sy = y0 + y;
            // The bounds come first because at() must not be reached with a point outside the
            // picture, and the casts to 32 bits hold only for points inside.
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height ||
                shot.at(static_cast<int32_t>(sx), static_cast<int32_t>(sy)) != c)
                ++differ;
        }
    // With nothing compared, differ would be 0 and read as a match, so this case is reported as an
    // error.
    if (compared == 0) {
        std::fprintf(stderr, "bmp_probe: %s has no pixel outside the key colour in those rows\n",
                     pattern_file.c_str());
        return 1;
    }
    if (differ == 0) {
        std::printf("match\n");
        return 0;
    }
    std::printf("differ %lld\n", static_cast<long long>(differ));
    return 3;
}

int count(const std::string& file, uint32_t colour, int64_t x0, int64_t y0, int64_t w, int64_t h) {
    Picture pic;
    if (load_or_complain(file, pic) != 0) return 1;
    long long n = 0;
    // The rectangle is cut to the picture and parts outside count nothing: X -5 with W 10 looks at
    // columns 0 to 4. An empty rectangle prints 0.
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y0 + h, pic.height); ++y)
        for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x0 + w, pic.width); ++x)
            if (pic.at(static_cast<int32_t>(x), static_cast<int32_t>(y)) == colour) ++n;
    std::printf("%lld\n", n);
    return 0;
}

// Tries offsets from the top down and, within each, from left to right. A plainly coloured
// rectangle can fit at many of them, so more than one line may be printed.
int shift(const std::string& before_file, const std::string& after_file, int64_t x0, int64_t y0, int64_t w,
          int64_t h) {
    Picture before, after;
    if (load_or_complain(before_file, before) != 0 || load_or_complain(after_file, after) != 0) return 1;
    // The source rectangle must lie inside the first picture; the loops below read it without
    // another check.
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > before.width || y0 + h > before.height) {
        std::fprintf(stderr, "bmp_probe: rectangle outside %s\n", before_file.c_str());
        return 1;
    }
    int found = 0;
    // dx starts where the rectangle touches the left edge and ends at the right one: X 100 and W
    // 50 in a picture 640 wide give -100 to 490.
    for (int64_t dy = -128; dy <= 128 && found < 10; ++dy)
        for (int64_t dx = -x0; x0 + dx + w <= after.width && found < 10; ++dx) {
            // This depends on dy alone, so if it fails for one dx it fails for the whole row, and
            // break skips to the next dy. It also has to come before the pixels are read.
            if (y0 + dy < 0 || y0 + dy + h > after.height) break;
            bool same = true;
            // The inner break leaves only one loop; testing same here ends the outer one too.
            for (int64_t y = y0; y < y0 + h && same; ++y)
                for (int64_t x = x0; x < x0 + w; ++x)
                    if (before.at(static_cast<int32_t>(x), static_cast<int32_t>(y)) !=
                        after.at(static_cast<int32_t>(x + dx), static_cast<int32_t>(y + dy))) {
                        same = false;
                        break;
                    }
            if (same) {
                std::printf("%lld %lld\n", static_cast<long long>(dx), static_cast<long long>(dy));
                ++found;
            }
        }
    return found > 0 ? 0 : 3;
}

// The largest difference among the three channels, not their sum: 102030 against 10251C differs by
// 0, 5 and 20 and gives 20. The casts to int let a difference go negative before abs().
int channel_gap(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 24; c += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)));
    return worst;
}

// Maps each pixel of the shown picture back to the area of SHOT it covers, works out what a box
// filter and a nearest-pixel pick would give there, and measures how far the screen is from both.
int shrunk(const std::string& screen_file, const std::string& shot_file, int64_t x0, int64_t y0, int64_t w, int64_t h) {
    Picture screen, shot;
    if (load_or_complain(screen_file, screen) != 0 || load_or_complain(shot_file, shot) != 0) return 1;
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > shot.width || y0 + h > shot.height) {
        std::fprintf(stderr, "bmp_probe: rectangle outside %s\n", shot_file.c_str());
        return 1;
    }
    // The picture's place on the screen: the smaller scale of the two fits.
    const double scale = std::min(double(screen.width) / shot.width, double(screen.height) / shot.height);
    // A shot of 1600 x 1200 on a screen of 800 x 500 has scale 0.4167, so it shows as 667 x 500
    // with its left edge at 66 and its top at 0.
    const int64_t bw = std::llround(shot.width * scale), bh = std::llround(shot.height * scale);
    const int64_t bx = (screen.width - bw) / 2, by = (screen.height - bh) / 2;
    // At full size or larger, a screen pixel no longer averages several source pixels, so the
    // comparison would say nothing about shrinking.
    if (scale >= 1.0) {
        std::fprintf(stderr, "bmp_probe: %s is not smaller than %s\n", screen_file.c_str(), shot_file.c_str());
        return 1;
    }
    // Taken from the rounded sizes and not from 1 / scale, so that the target pixels together span
    // the shot exactly: 1600 / 667 is about 2.399.
    const double sx = double(shot.width) / bw, sy = double(shot.height) / bh;
    int worst = 0, worst_nearest = 0;
    double sum = 0;
    long long compared = 0;
    for (int64_t ty = 0; ty < bh; ++ty) {
        const double top = ty * sy, bottom = (ty + 1) * sy;
        // A pixel that also covers something beyond the rectangle is left out, since the
        // surroundings would blend into it. The columns below are treated alike.
        if (top < y0 || bottom > y0 + h) continue;
        for (int64_t tx = 0; tx < bw; ++tx) {
            const double left = tx * sx, right = (tx + 1) * sx;
            if (left < x0 || right > x0 + w) continue;
            double acc[3] = {0, 0, 0}, area = 0;
            for (int64_t y = int64_t(std::floor(top)); y < int64_t(std::ceil(bottom)); ++y) {
                // The share of source row y that lies between top and bottom: from 2.4 to 4.8,
                // rows 2, 3 and 4 weigh 0.6, 1 and 0.8.
                const double wy = std::min(bottom, double(y + 1)) - std::max(top, double(y));
                for (int64_t x = int64_t(std::floor(left)); x < int64_t(std::ceil(right)); ++x) {
                    const double wgt = wy * (std::min(right, double(x + 1)) - std::max(left, double(x)));
                    const uint32_t c = shot.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
                    for (int k = 0; k < 3; ++k) acc[k] += wgt * double((c >> (8 * k)) & 0xFF);
                    area += wgt;
                }
            }
            uint32_t filtered = 0;
            // Dividing by the summed weights makes this a mean, which stays within 0 to 255 and so
            // cannot spill into the next channel.
            for (int k = 0; k < 3; ++k) filtered |= uint32_t(std::lround(acc[k] / area)) << (8 * k);
            // Takes the source pixel under the centre of the target pixel: with a step of 2.4,
            // column 1 has its centre at 3.6 and takes column 3.
            const uint32_t nearest = shot.at(static_cast<int32_t>(std::floor((tx + 0.5) * sx)),
                                             static_cast<int32_t>(std::floor((ty + 0.5) * sy)));
            // tx and ty count from the shown picture's corner, so the border around it is added
            // here.
            const uint32_t shown = screen.at(static_cast<int32_t>(bx + tx), static_cast<int32_t>(by + ty));
            const int gap = channel_gap(shown, filtered);
            worst = std::max(worst, gap);
            worst_nearest = std::max(worst_nearest, channel_gap(shown, nearest));
            // Each pixel adds its worst channel, so the printed mean is over pixels and not over
            // single channels.
            sum += gap;
            ++compared;
        }
    }
    // A rectangle smaller than one screen pixel's area may leave nothing to compare; stopping here
    // also avoids a division by zero.
    if (compared == 0) {
        std::fprintf(stderr, "bmp_probe: no screen pixel shows only that rectangle\n");
        return 1;
    }
    std::printf("filtered %d %.3f nearest %d\n", worst, sum / double(compared), worst_nearest);
    return 0;
}

// Returns the status for bad arguments, so main can print the text and leave in one statement.
int usage() {
    std::fprintf(stderr,
                 "usage: bmp_probe FILE [X Y]...\n       bmp_probe find FILE PATTERN [KEY]\n"
                 "       bmp_probe at FILE PATTERN X Y [ROW0 ROW1] [KEY]\n"
                 "       bmp_probe shift BEFORE AFTER X Y W H\n"
                 "       bmp_probe count FILE RRGGBB X Y W H\n"
                 "       bmp_probe shrunk SCREEN SHOT X Y W H\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    // The first argument is either a command word or a file name. The words win, so a file called
    // find has to be given as ./find.
    const std::string first = argv[1];
    if (first == "find") {
        if (argc != 4 && argc != 5) return usage();
        uint32_t key = 0xFF00FFu;
        if (argc == 5) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(argv[4], &end, 16);
            if (end == argv[4] || *end != '\0' || v > 0xFFFFFFul) return usage();
            key = static_cast<uint32_t>(v);
        }
        return find(argv[2], argv[3], key);
    }
    if (first == "at") {
        if (argc < 6 || argc > 9) return usage();
        int64_t x = 0, y = 0, row0 = 0, row1 = INT64_MAX;
        uint32_t key = 0xFF00FFu;
        if (!parse_int(argv[4], x) || !parse_int(argv[5], y)) return usage();
        int next = 6;
        // The number of arguments tells the optional ones apart: 6 has none, 7 only a key, 8 only
        // rows, 9 rows and then a key.
        if (argc >= 8) {
            if (!parse_int(argv[6], row0) || !parse_int(argv[7], row1) || row0 >= row1) return usage();
            next = 8;
        }
        // Whatever is left must be exactly one colour; with nothing left the default key stays.
        if (next < argc && (next + 1 != argc || !parse_colour(argv[next], key))) return usage();
        return compare_at(argv[2], argv[3], x, y, row0, row1, key);
    }
    if (first == "shift") {
        if (argc != 8) return usage();
        int64_t v[4];
        // The numbers keep the order X Y W H, here and in the two commands below.
        for (int i = 0; i < 4; ++i)
            if (!parse_int(argv[4 + i], v[i])) return usage();
        return shift(argv[2], argv[3], v[0], v[1], v[2], v[3]);
    }
    if (first == "count") {
        if (argc != 8) return usage();
        uint32_t colour = 0;
        int64_t v[4];
        // The colour stands where the other rectangle commands have their second file, so the
        // count of arguments is the same.
        if (!parse_colour(argv[3], colour)) return usage();
        for (int i = 0; i < 4; ++i)
            if (!parse_int(argv[4 + i], v[i])) return usage();
        return count(argv[2], colour, v[0], v[1], v[2], v[3]);
    }
    if (first == "shrunk") {
        if (argc != 8) return usage();
        int64_t v[4];
        for (int i = 0; i < 4; ++i)
            if (!parse_int(argv[4 + i], v[i])) return usage();
        return shrunk(argv[2], argv[3], v[0], v[1], v[2], v[3]);
    }
    // After the file name the arguments must form pairs; none at all is fine and prints only the
    // size line.
    if ((argc - 2) % 2 != 0) return usage();
    Picture pic;
    if (load_or_complain(first, pic) != 0) return 1;
    std::printf("%d %d %d\n", pic.width, pic.height, pic.bits);
    for (int i = 2; i + 1 < argc; i += 2) {
        int64_t x = 0, y = 0;
        if (!parse_int(argv[i], x) || !parse_int(argv[i + 1], y)) return usage();
        // Points are handled one by one, so lines for earlier points are already printed when a
        // later one fails. Callers must look at the exit status too.
        if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) {
            std::fprintf(stderr, "bmp_probe: point %lld %lld outside the picture\n", static_cast<long long>(x),
                         static_cast<long long>(y));
            return 1;
        }
        std::printf("%lld %lld %06X\n", static_cast<long long>(x), static_cast<long long>(y),
                    pic.at(static_cast<int32_t>(x), static_cast<int32_t>(y)));
    }
    return 0;
}
