/*
 * Connects the engine to a page: browser events write the mouse, key and focus state of one Page
 * object, and the engine reads that state when it polls. Pictures go the other way: present
 * compares the back buffer with a copy of the last one, converts the changed pixels and hands
 * their boxes to a script function that puts them on the canvas. Nothing is presented until a
 * screen has been opened with a positive size. Time comes from the browser, or from a counter that
 * frame_begins moves on, and the program ends by an exception.
 */
#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/input_latch.h"
#include "platform/sdl/message_text.h"
#include "platform/web/dom_keys.h"

// The page's side (web/kachelwerk.js): showing a picture, a box, the end.
// Puts the changed boxes (x, y, w, h in rects) of the RGBA picture on it.
EM_JS(void, kw_page_show, (const uint8_t* rgba, int w, int h, const int32_t* rects, int count), {
    const canvas = Module["canvas"];
    if (!canvas) return;
    if (canvas.width != w || canvas.height != h) {
        // Setting a canvas size blanks the canvas, so it is set only when it differs.
        canvas.width = w;
        canvas.height = h;
    }
    const picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
    const context = canvas.getContext("2d");
    for (let i = 0; i < count; ++i) {
        // rects is a byte address; shifted by 2 it indexes the 32-bit heap view, where each box
        // takes four entries, so box 2 starts 8 entries in.
        const r = (rects >> 2) + 4 * i;
        context.putImageData(picture, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
});
EM_JS(void, kw_page_message, (const char* title, const char* text, int warning), {
    if (Module["showMessage"]) Module["showMessage"](UTF8ToString(title), UTF8ToString(text), !!warning);
});

namespace kw {
namespace {

// Must select the same element as Module's canvas: the pointer is measured on this one and the
// picture is drawn on that one.
constexpr const char* canvas_id = "#screen";

class Page final : public WebBackend {
public:
    // Each callback gets this as a raw pointer, so the object must stay at its address for as long
    // as events can arrive.
    explicit Page(const WebClock& clock) : clock_(clock), fixed_now_(clock.start) {
        emscripten_set_mousedown_callback(canvas_id, this, true, &Page::on_button);
        // Listened for on the window, so that a button pressed on the canvas and let go outside it
        // is still released.
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &Page::on_button);
        emscripten_set_mousemove_callback(canvas_id, this, true, &Page::on_move);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &Page::on_key);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &Page::on_key);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &Page::on_focus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &Page::on_focus);
    }

    bool init_screen_system() override { return true; }
    bool init_mouse() override { return true; }
    bool init_keyboard() override { return true; }
    bool open_screen(int32_t w, int32_t h, int32_t, const std::string& title) override {
        emscripten_set_window_title(sdl::message_to_utf8(title).c_str());
        return open(w, h);
    }
    // Sets only the title; open_ stays as it was, so this call alone does not let present draw.
    bool open_window(int32_t, int32_t, int32_t, int32_t, int32_t, const std::string& title) override {
        emscripten_set_window_title(sdl::message_to_utf8(title).c_str());
        return true;
    }
    bool open_windowed_screen(int32_t, int32_t, int32_t, int32_t w, int32_t h, bool) override { return open(w, h); }
    void close_screen() override { open_ = false; }

    // Only what changed since the last picture goes to the canvas: each band
    // of rows puts the columns that changed in any of its rows.
    void present(const Surface& back_buffer) override {
        const int32_t w = back_buffer.width, h = back_buffer.height;
        if (!open_ || w <= 0 || h <= 0) return;
        const size_t n = back_buffer.pixels.size();
        rects_.clear();
        // Width and pixel count together settle the height: 320 x 200 and 200 x 320 both hold
        // 64000 pixels, and the width tells them apart.
        if (shown_.size() != n || shown_w_ != w) {
            shown_ = back_buffer.pixels;
            shown_w_ = w;
            rgba_.resize(n);
            to_rgba(shown_.data(), rgba_.data(), n);
            rects_.insert(rects_.end(), {0, 0, w, h});
        } else {
            for (int32_t band = 0; band < h; band += band_rows) {
                // The last band may be shorter: with 200 rows it starts at row 192 and has 8.
                const int32_t rows = std::min(band_rows, h - band);
                // An empty span to begin with; it stays empty, and adds no box, if no row of the
                // band differs.
                int32_t left = w, right = 0;
                for (int32_t y = band; y < band + rows; ++y) {
                    const uint32_t* now = back_buffer.row(y);
                    uint32_t* was = shown_.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                    // Besides saving work, this guarantees a differing pixel in the row, without
                    // which the two searches below would run past its ends.
                    if (std::memcmp(now, was, static_cast<size_t>(w) * 4) == 0) continue;
                    int32_t a = 0, z = w - 1;
                    while (now[a] == was[a]) ++a;
                    while (now[z] == was[z]) --z;
                    // shown_ and rgba_ must change together: a pixel updated only in shown_ would
                    // count as drawn while the canvas kept its old colour.
                    std::memcpy(was + a, now + a, static_cast<size_t>(z - a + 1) * 4);
                    to_rgba(now + a, rgba_.data() + static_cast<size_t>(y) * static_cast<size_t>(w) + a,
                            static_cast<size_t>(z - a + 1));
                    // Changes in columns 10 to 19 of one row and 15 to 40 of another give left 10
                    // and right 41, a box 31 wide.
                    left = std::min(left, a);
                    right = std::max(right, z + 1);
                }
                if (right > left) rects_.insert(rects_.end(), {left, band, right - left, rows});
            }
        }
        if (!rects_.empty())
            kw_page_show(reinterpret_cast<const uint8_t*>(rgba_.data()), w, h, rects_.data(),
                         static_cast<int>(rects_.size() / 4));
    }
    bool screen_active() override { return focused_; }

    MouseSnapshot poll_mouse(int32_t screen_w, int32_t screen_h) override {
        MouseSnapshot m;
        // The stored position may lie outside the picture. The inner max keeps the upper bound
        // from falling below 0 for an empty screen, as clamp requires.
        m.x = std::clamp(mouse_x_, 0, std::max(0, screen_w - 1));
        m.y = std::clamp(mouse_y_, 0, std::max(0, screen_h - 1));
        const auto b = buttons_.take();
        m.left = b[0];
        m.right = b[1];
        return m;
    }
    KeyboardSnapshot poll_keyboard() override {
        KeyboardSnapshot k;
        const auto held = keys_.take();
        for (size_t i = 0; i < k.down.size(); ++i) k.down[i] = held[i];
        return k;
    }
    uint32_t now_ms() override {
        if (clock_.fixed) return fixed_now_;
        // Goes through 64 bits because converting a double too large for uint32_t is undefined;
        // this way the count wraps after about 49.7 days.
        return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
    }
    void message_box(const std::string& title, const std::string& text, MessageIcon icon) override {
        kw_page_message(sdl::message_to_utf8(title).c_str(), sdl::message_to_utf8(text).c_str(),
                        icon == MessageIcon::warning ? 1 : 0);
    }
    int32_t display_dpi() override { return 96; }
    // The page cannot stop its script: the end unwinds to the frame's
    // caller, which stops calling frames.
    [[noreturn]] void end_program(int status) override { throw ProgramEnded{status}; }

    void frame_begins() override {
        // The time stands still within a frame; with start 1000 and step 16 the first frame reads
        // 1016.
        if (clock_.fixed) fixed_now_ += clock_.step;
    }

private:
    bool open(int32_t w, int32_t h) {
        // A refused size leaves the earlier screen size and open_ untouched.
        if (w <= 0 || h <= 0) return false;
        emscripten_set_canvas_element_size(canvas_id, w, h);
        screen_w_ = w;
        screen_h_ = h;
        return open_ = true;
    }

    // The canvas shows the back buffer scaled with its aspect kept and
    // centred in the element (the page's object-fit: contain).
    static EM_BOOL on_move(int, const EmscriptenMouseEvent* e, void* self) {
        auto* page = static_cast<Page*>(self);
        double css_w = 0, css_h = 0;
        emscripten_get_element_css_size(canvas_id, &css_w, &css_h);
        // Without a laid-out element or an opened screen there is no scale to divide by, so the
        // last position stays.
        if (css_w <= 0 || css_h <= 0 || page->screen_w_ <= 0) return true;
        // A 640 x 480 screen in a 1600 x 960 element gets scale 2 and left 160, so a pointer at x
        // 800 lands on column 320.
        const double scale = std::min(css_w / page->screen_w_, css_h / page->screen_h_);
        const double left = (css_w - page->screen_w_ * scale) / 2, top = (css_h - page->screen_h_ * scale) / 2;
        // Floor keeps points left of the picture negative, where a plain cast would turn -0.5 into
        // 0; poll_mouse does the clamping.
        page->mouse_x_ = static_cast<int32_t>(std::floor((e->targetX - left) / scale));
        page->mouse_y_ = static_cast<int32_t>(std::floor((e->targetY - top) / scale));
        return true;
    }
    static EM_BOOL on_button(int type, const EmscriptenMouseEvent* e, void* self) {
        auto* page = static_cast<Page*>(self);
        // The page's buttons: 0 left, 2 right.
        const size_t button = e->button == 0 ? 0 : e->button == 2 ? 1 : 2;
        // Returning false leaves the browser its own action for other buttons; true suppresses it.
        if (button > 1) return false;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
            // Takes the position from the press itself, in case no move came before it. A release
            // is reported relative to the window, not the canvas, so it leaves the position alone.
            on_move(type, e, self);
            page->buttons_.press(button);
        } else {
            page->buttons_.release(button);
        }
        return true;
    }
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
        auto* page = static_cast<Page*>(self);
        const int32_t code = web::scan_code_of(e->code);
        // Keys without a number stay with the browser. The highest number is 211, which fits the
        // 256 slots of keys_.
        if (code <= 0) return false;
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) page->keys_.press(static_cast<size_t>(code));
        else page->keys_.release(static_cast<size_t>(code));
        return true;
    }
    static EM_BOOL on_focus(int type, const EmscriptenFocusEvent*, void* self) {
        auto* page = static_cast<Page*>(self);
        page->focused_ = type == EMSCRIPTEN_EVENT_FOCUS;
        // Once the window has lost focus, the release of a held key or button may never arrive
        // here, and it would seem held for good.
        if (!page->focused_) {
            page->keys_.release_all();
            page->buttons_.release_all();
        }
        return false;
    }

    WebClock clock_;
    uint32_t fixed_now_;
    bool open_ = false, focused_ = true;
    int32_t screen_w_ = 0, screen_h_ = 0;
    int32_t mouse_x_ = 0, mouse_y_ = 0;
    sdl::InputLatch<256> keys_;
    sdl::InputLatch<2> buttons_;
    // Lower bands would give tighter boxes but more of them to put on the canvas.
    static constexpr int32_t band_rows = 32;
    // XRGB words to the canvas's R, G, B, A bytes (a little-endian word 0xAABBGGRR).
    static void to_rgba(const uint32_t* src, uint32_t* dst, size_t n) {
        // 0x00112233 becomes 0xFF332211, which lies in memory as 11 22 33 FF; alpha is always
        // full.
        for (size_t i = 0; i < n; ++i) {
            const uint32_t p = src[i];
            dst[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
        }
    }

    std::vector<uint32_t> shown_;  // the picture on the canvas, as the back buffer held it
    int32_t shown_w_ = 0;
    std::vector<uint32_t> rgba_;   // the same for the canvas
    // Four numbers to a box: x, y, width, height. Kept between frames so that clearing it can
    // reuse its storage.
    std::vector<int32_t> rects_;
};

}  // namespace

std::unique_ptr<WebBackend> make_web_backend(const WebClock& clock) { return std::make_unique<Page>(clock); }

}  // namespace kw
