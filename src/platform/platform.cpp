// Placeholder until the shared platform layer is built.
#include "platform/platform.h"
namespace kw {
struct Platform::Font {};
Platform::Platform(Backend& b, std::string root) : backend_(b), files_(std::move(root)) {}
Platform::~Platform() = default;
bool Platform::open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title) { screen_ = Surface(w, h); screen_w_ = w; screen_h_ = h; return backend_.open_screen(w, h, depth, title); }
bool Platform::open_windowed_screen(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, bool s) { screen_ = Surface(w, h); screen_w_ = w; screen_h_ = h; return backend_.open_windowed_screen(win, x, y, w, h, s); }
void Platform::clear_screen(int32_t) {}
void Platform::set_colour_key(int32_t, int32_t, int32_t) {}
bool Platform::load_sprite(SpriteSlot, const std::string&) { return false; }
void Platform::create_sprite(SpriteSlot, int32_t, int32_t) {}
void Platform::free_sprite(SpriteSlot) {}
void Platform::copy_sprite(SpriteSlot, SpriteSlot) {}
int32_t Platform::sprite_width(SpriteSlot) const { return 0; }
int32_t Platform::sprite_height(SpriteSlot) const { return 0; }
void Platform::clip_sprite(SpriteSlot, int32_t, int32_t, int32_t, int32_t) {}
void Platform::draw_sprite(SpriteSlot, int32_t, int32_t) {}
void Platform::draw_sprite_keyed(SpriteSlot, int32_t, int32_t) {}
void Platform::grab_screen(SpriteSlot, int32_t, int32_t, int32_t, int32_t) {}
bool Platform::save_sprite_bmp(SpriteSlot, const std::string&) { return false; }
Surface* Platform::sprite(SpriteSlot) { return nullptr; }
const Surface* Platform::sprite(SpriteSlot) const { return nullptr; }
void Platform::begin_drawing(SpriteSlot) {}
void Platform::end_drawing() {}
void Platform::draw_box(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Platform::draw_line(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Platform::draw_ellipse(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Platform::set_pen_colour(int32_t) {}
void Platform::set_text_position(int32_t, int32_t) {}
void Platform::draw_text(const std::string&) {}
void Platform::set_drawing_mode(DrawingMode) {}
void Platform::use_font(int32_t) {}
int32_t Platform::read_pixel(int32_t, int32_t) { return 0xFF00FF; }
bool Platform::load_font(int32_t, const std::string&, int32_t) { return true; }
Surface* Platform::target_surface() { return nullptr; }
}  // namespace kw
