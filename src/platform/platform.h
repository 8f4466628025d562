// The platform layer: everything the game core asks of the machine.
//
// One implementation of sprites, drawing, text and files is shared by every
// backend, so a headless frame draws exactly the pixels a real one does. Only
// what differs between a real screen and a test (opening and presenting the
// screen, input, the clock, message boxes, focus, display DPI, process
// priority) sits behind the Backend interface.
#pragma once
#include <array>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/colours.h"
#include "base/stamps.h"
#include "platform/files.h"
#include "platform/surface.h"

namespace kw {

using SpriteSlot = int32_t;
// begin_drawing target meaning the back buffer rather than a sprite.
inline constexpr SpriteSlot screen_target = -1;

enum class MessageIcon { none, warning };
enum class DrawingMode { filled, outline, transparent_text, opaque_text };

// A text made to fit its room: what is drawn and at which pixel size.
struct FittedText {
    std::string text;
    int32_t pixels = 0;
};
// Texts are not made smaller than this to fit; they are cut short instead.
inline constexpr int32_t smallest_fitted_pixels = 9;

// Buttons and keys read as held: down at the moment of the poll, or pressed
// since the previous poll (a tap between two polls counts once).
struct MouseSnapshot {
    int32_t x = 0, y = 0;   // back-buffer pixels
    bool left = false;      // button 1
    bool right = false;     // button 2
};

// One key going down, with whether a Ctrl key was held at that moment: a
// chord whose keys all come and go between two reads still reads as the
// chord it was, and each of several taps between two reads counts.
struct KeyPress {
    int32_t code = 0;  // scan code
    bool ctrl = false;
};

struct KeyboardSnapshot {
    std::array<bool, 256> down{};  // by scan code
    // The presses since the previous read, oldest first; more than
    // max_presses between two reads are not kept.
    static constexpr size_t max_presses = 32;
    std::array<KeyPress, max_presses> presses{};
    size_t press_count = 0;
    void add_press(KeyPress press) {
        if (press_count < max_presses) presses[press_count++] = press;
    }
};

// The name printed on the key at a scan code on a US keyboard ("Z", "-",
// "Keypad +"); empty for a code without one.
std::string us_key_name(int32_t code);

// Ending the program: thrown by Backend::end_program in backends that must
// keep the process alive (tests, the headless runner).
struct ProgramEnded {
    int status;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool init_screen_system() = 0;
    virtual bool init_mouse() = 0;
    virtual bool init_keyboard() = 0;
    virtual bool open_screen(int32_t width, int32_t height, int32_t depth, const std::string& title) = 0;
    virtual bool open_window(int32_t number, int32_t x, int32_t y, int32_t inner_width, int32_t inner_height,
                             const std::string& title) = 0;
    virtual bool open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height,
                                      bool stretch) = 0;
    virtual void close_screen() = 0;
    // Shows the finished back buffer.
    virtual void present(const Surface& back_buffer) = 0;
    virtual bool screen_active() = 0;
    virtual MouseSnapshot poll_mouse(int32_t screen_w, int32_t screen_h) = 0;
    virtual KeyboardSnapshot poll_keyboard() = 0;
    // The name on the key at a scan code in the user's keyboard layout
    // (UTF-8): a German layout names the US Z key "Y". Backends that know no
    // layout answer the US names.
    virtual std::string key_name(int32_t code) { return us_key_name(code); }
    virtual uint32_t now_ms() = 0;
    // Modal box; text uses "\r" as line break and is Windows-1252.
    virtual void message_box(const std::string& title, const std::string& text, MessageIcon icon) = 0;
    // Vertical dots per inch of the display (96 when unknown).
    virtual int32_t display_dpi() = 0;
    // Process priority and timer resolution; failures are ignored.
    virtual void raise_priority() {}
    virtual uint32_t timer_min_period() { return 1; }
    virtual void begin_timer_period(uint32_t) {}
    virtual void end_timer_period(uint32_t) {}
    // Ends the program with an exit status; never returns.
    [[noreturn]] virtual void end_program(int status) = 0;
};

class Platform {
public:
    // root: the program folder that data paths are relative to.
    Platform(Backend& backend, std::string root);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Backend& backend() { return backend_; }
    FileSystem& files() { return files_; }

    // Whether the engine keeps what it worked out between frames: the path
    // search's fields and routes, the kept map picture, the pictures' opaque
    // runs, the ordering pass's records of the last order. With caches off
    // every frame works everything out anew and must show the same pixels
    // and reach the same state; KW_CACHES=off in the environment starts a
    // program that way (docs/ARCHITECTURE.md, "Caches and what they depend
    // on").
    bool caches_on() const { return caches_on_; }
    void set_caches(bool on);
    const FileSystem& files() const { return files_; }

    // --- screen
    bool init_screen_system() { return backend_.init_screen_system(); }
    bool open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title);
    bool open_window(int32_t number, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) {
        return backend_.open_window(number, x, y, w, h, title);
    }
    bool open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, bool stretch);
    void close_screen() { backend_.close_screen(); }
    void clear_screen(int32_t colour);
    void flip_buffers() { backend_.present(screen_); }
    bool screen_active() { return backend_.screen_active(); }
    // Writing the back buffer directly may change any pixel: a kept copy of
    // the screen (below) must put back all of it.
    Surface& back_buffer() {
        screen_.written.all = true;
        return screen_;
    }
    const Surface& back_buffer() const { return screen_; }
    // A kept copy of the back buffer, for a drawing step whose picture often
    // repeats from frame to frame (the map's tiles). keep_screen copies the
    // back buffer and starts noting where it is drawn on; restore_kept_screen
    // puts the kept picture back by copying only what was drawn on since (and
    // answers false, changing nothing, when nothing is kept).
    void keep_screen();
    bool restore_kept_screen();
    void forget_kept_screen();
    // While off, nothing is drawn onto the back buffer (drawing onto sprites
    // goes on): a replay that nobody watches runs every rule of a frame
    // without painting it. Switching forgets the kept copy of the screen.
    void set_screen_drawing(bool on);
    bool screen_drawing() const { return screen_drawing_; }

    // --- sprites
    void set_colour_key(int32_t r, int32_t g, int32_t b);
    bool load_sprite(SpriteSlot slot, const std::string& path);
    void create_sprite(SpriteSlot slot, int32_t w, int32_t h);
    void free_sprite(SpriteSlot slot);
    void copy_sprite(SpriteSlot source, SpriteSlot destination);
    int32_t sprite_width(SpriteSlot slot) const;
    int32_t sprite_height(SpriteSlot slot) const;
    void clip_sprite(SpriteSlot slot, int32_t left, int32_t top, int32_t w, int32_t h);
    void draw_sprite(SpriteSlot slot, int32_t x, int32_t y);
    void draw_sprite_keyed(SpriteSlot slot, int32_t x, int32_t y);
    // Copies a rectangle of the back buffer into a new sprite in slot.
    void grab_screen(SpriteSlot slot, int32_t x, int32_t y, int32_t w, int32_t h);
    // Writes the sprite as an uncompressed 24-bit BMP at a data path, through
    // FileSystem::write_file (in_user_folder tells where it went); answers
    // success.
    bool save_sprite_bmp(SpriteSlot slot, const std::string& path, bool* in_user_folder = nullptr);
    // A writable picture is the slot's own: a picture shared with other slots
    // is copied first.
    Surface* sprite(SpriteSlot slot);
    const Surface* sprite(SpriteSlot slot) const;
    // Changes whenever what drawing the slot shows may have changed: its
    // picture, its clip, the key colour. Taking a writable picture (sprite())
    // counts as a change, so a writer asks for the picture again for every
    // change it makes.
    uint64_t picture_stamp(SpriteSlot slot) const;
    // Bytes of decoded pictures held for loaded files (each distinct file
    // counted once), and the budget they may not cross.
    int64_t decoded_picture_bytes() const { return decoded_bytes_; }
    int64_t decoded_picture_budget() const;

    // --- drawing onto the back buffer or a sprite
    void begin_drawing(SpriteSlot target);
    void end_drawing();
    void draw_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour);
    // True when draw_box of the colour, filled or outlined, would change no
    // pixel of the drawing target now: every pixel of the box that lies on
    // the target already holds the colour (a box wholly off it included).
    // Neither the drawing state nor the picture changes.
    bool box_holds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) const;
    void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
    void draw_ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour);
    void set_pen_colour(int32_t colour);
    void set_text_position(int32_t x, int32_t y);
    void draw_text(const std::string& text);  // Windows-1252
    // Draws the text at the text position within room_w x room_h pixels: in
    // the current font when it fits, else in its face at the largest smaller
    // size that fits (down to smallest_fitted_pixels), else at that size cut
    // short with "\x85" (an ellipsis). Nothing is drawn past the room's edge.
    void draw_text_in(const std::string& text, int32_t room_w, int32_t room_h);
    // What draw_text_in draws: the text, perhaps cut short, and its size.
    FittedText fit_text(const std::string& text, int32_t room_w, int32_t room_h);
    // Width in pixels of the text in the current font (0 without a font).
    int32_t text_width(const std::string& text);
    void set_drawing_mode(DrawingMode mode);
    void use_font(int32_t number);
    // Stored colour as 0x00BBGGRR of the drawing target; the key colour for a
    // point outside the picture or on a pixel of the key colour.
    int32_t read_pixel(int32_t x, int32_t y) const;
    // The same for the picture in a slot, without drawing: neither the
    // drawing state nor the picture (its runs, its sharing) changes.
    int32_t pixel_at(SpriteSlot slot, int64_t x, int64_t y) const;
    // True when the picture in the slot has a pixel of its own at (x, y),
    // counted from its top-left: where a click on the picture hits it.
    bool covers(SpriteSlot slot, int64_t x, int64_t y) const { return pixel_at(slot, x, y) != colour_key; }

    // --- fonts
    bool load_font(int32_t number, const std::string& face, int32_t points);

    // --- input
    bool init_mouse() { return backend_.init_mouse(); }
    bool init_keyboard() { return backend_.init_keyboard(); }
    void poll_mouse() { mouse_ = backend_.poll_mouse(screen_w_, screen_h_); }
    void poll_keyboard() { keys_ = backend_.poll_keyboard(); }
    int32_t mouse_x() const { return mouse_.x; }
    int32_t mouse_y() const { return mouse_.y; }
    bool mouse_button(int32_t n) const { return n == 1 ? mouse_.left : n == 2 ? mouse_.right : false; }
    bool key_down(int32_t code) const { return code >= 0 && code < 256 && keys_.down[static_cast<size_t>(code)]; }
    std::span<const KeyPress> key_presses() const { return {keys_.presses.data(), keys_.press_count}; }
    // The key's name in the user's layout, as Windows-1252 text to draw.
    std::string key_name(int32_t code);

    // --- files
    std::optional<FileReader> open_file_read(const std::string& path, size_t max_bytes = max_data_file_bytes) {
        return files_.open_file_read(path, max_bytes);
    }
    std::vector<std::string> list_directory(const std::string& folder, const std::string& pattern) {
        return files_.list_directory(folder, pattern);
    }

    // --- system
    void message_box(const std::string& title, const std::string& text, MessageIcon icon) {
        backend_.message_box(title, text, icon);
    }
    int32_t now_ms() { return static_cast<int32_t>(backend_.now_ms()); }
    [[noreturn]] void end_program(int status) {
        backend_.end_program(status);
        std::abort();  // a backend that returns here is broken
    }

    struct Font;  // a loaded face at a size (text.cpp)
    // The font under a number, or the default font for -1; nothing when it
    // is not loaded (the glyph atlas is made from these).
    const Font* loaded_font(int32_t number);

private:
    Surface* target_surface();
    const Surface* target_picture() const;
    // Slot storage: low slot numbers in sprites_, any other number in far_sprites_.
    std::shared_ptr<Surface>& slot_holder(SpriteSlot slot);
    // The slot's picture made its own, when it is shared with other slots.
    Surface* own_sprite(SpriteSlot slot);
    const Surface* find_sprite(SpriteSlot slot) const;
    LazyStamp& slot_stamp(SpriteSlot slot) const;
    void slot_changed(SpriteSlot slot);
    Font* current_font();
    // The font's face at another pixel size, kept once opened.
    Font* font_at_size(Font& font, int32_t pixels);
    void draw_text_with(Font& font, const std::string& text);
    bool start_text();

    Backend& backend_;
    FileSystem files_;
    Surface screen_;
    bool caches_on_ = true;
    std::vector<uint32_t> kept_screen_;
    bool screen_drawing_ = true;
    int32_t screen_w_ = 0, screen_h_ = 0;
    std::vector<std::shared_ptr<Surface>> sprites_;
    uint32_t key_ = bgr_to_xrgb(static_cast<uint32_t>(colour_key));  // XRGB
    MouseSnapshot mouse_;
    KeyboardSnapshot keys_;

    // drawing state, reset by begin_drawing
    SpriteSlot target_ = screen_target;
    bool drawing_ = false;
    bool outline_ = false;
    bool transparent_text_ = false;
    int32_t pen_colour_ = 0;
    int32_t text_x_ = 0, text_y_ = 0;
    int32_t font_ = -1;  // -1: the default font
    std::map<int32_t, std::unique_ptr<Font>> fonts_;
    std::unique_ptr<Font> default_font_;
    std::map<std::pair<std::string, int32_t>, std::unique_ptr<Font>> sized_fonts_;
    std::map<SpriteSlot, std::shared_ptr<Surface>> far_sprites_;
    // What picture_stamp answers, by slot like the pictures themselves.
    mutable std::vector<LazyStamp> slot_stamps_;
    mutable std::map<SpriteSlot, LazyStamp> far_slot_stamps_;
    uint64_t key_stamp_ = 0;
    // Every distinct picture file loaded, by its bytes: identical files are
    // decoded once and their slots share the picture.
    struct LoadedFile {
        std::string bytes;
        std::shared_ptr<Surface> picture;
    };
    std::unordered_multimap<size_t, LoadedFile> loaded_files_;
    int64_t decoded_bytes_ = 0;
    int64_t picture_file_bytes_ = 0;
    bool ttf_started_ = false;
    bool default_font_tried_ = false;
};

}  // namespace kw
