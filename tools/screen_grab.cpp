// screen_grab: writes what the X screen shows (the root window) as a 24-bit
// BMP, for the real-window tests: unlike ScreenShot.bmp, which is the back
// buffer, this is the picture after scaling.
//
//   screen_grab OUT.bmp        (the display from DISPLAY)
//
// Exit status: 0 written, 1 no display or no picture, 2 bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// BMP numbers are stored low byte first, whatever the host's byte order: 0x1234 is written as 34
// 12.
void put16(std::vector<uint8_t>& d, uint32_t v) {
    d.push_back(uint8_t(v));
    d.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& d, uint32_t v) {
    put16(d, v & 0xFFFF);
    put16(d, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_grab OUT.bmp\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_grab: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a{};
    XGetWindowAttributes(display, root, &a);
    // ZPixmap gives whole pixel values, which the channel masks below can be applied to.
    XImage* image = XGetImage(display, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "screen_grab: no picture of the root window\n");
        XCloseDisplay(display);
        return 1;
    }
    const int w = a.width, h = a.height;
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // makes 16.
    const uint32_t row_bytes = (uint32_t(w) * 3 + 3) & ~3u;
    std::vector<uint8_t> d;
    d.reserve(54 + size_t(row_bytes) * size_t(h));
    // The 14-byte file header and the 40-byte info header follow, which is why the pixels start at
    // byte 54.
    d.push_back('B');
    d.push_back('M');
    put32(d, 54 + row_bytes * uint32_t(h));
    put32(d, 0);
    put32(d, 54);
    put32(d, 40);
    put32(d, uint32_t(w));
    // A positive height means the bottom row is stored first, so the pixel loop runs from h - 1
    // down to 0.
    put32(d, uint32_t(h));
    put16(d, 1);
    put16(d, 24);
    put32(d, 0);
    put32(d, row_bytes * uint32_t(h));
    put32(d, 2835);
    put32(d, 2835);
    put32(d, 0);
    put32(d, 0);
    const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
    // Scales a channel of any width to 0..255. With mask 0xF800 the shift is 11 and max is 31, so
    // a value of 16 gives 16 * 255 / 31 = 131. An empty mask must return early, or the shift loop
    // would never find a set bit.
    auto channel = [](unsigned long p, unsigned long mask) -> uint8_t {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long max = mask >> shift;
        return uint8_t(((p & mask) >> shift) * 255 / max);
    };
    for (int y = h - 1; y >= 0; --y) {
        const size_t start = d.size();
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // 24-bit BMP pixels are stored blue, green, red.
            d.push_back(channel(p, bm));
            d.push_back(channel(p, gm));
            d.push_back(channel(p, rm));
        }
        while (d.size() - start < row_bytes) d.push_back(0);
    }
    // The pixels are already copied into d, so the image and the display can go before the file is
    // written.
    XDestroyImage(image);
    XCloseDisplay(display);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    if (!out) {
        std::fprintf(stderr, "screen_grab: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
