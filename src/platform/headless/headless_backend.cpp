/*
 * Answers polls from the fields the caller sets, clamping the pointer to the screen and comparing
 * keys with the previous poll's, so a key held over several polls gives one press.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "base/keys.h"

namespace kw {

MouseSnapshot HeadlessBackend::poll_mouse(int32_t w, int32_t h) {
    MouseSnapshot m = mouse;
    // max keeps the upper bound at 0 for a zero width, as clamp needs its bounds in order.
    m.x = std::clamp(m.x, 0, std::max(0, w - 1));
    m.y = std::clamp(m.y, 0, std::max(0, h - 1));
    return m;
}

KeyboardSnapshot HeadlessBackend::poll_keyboard() {
    KeyboardSnapshot k = keys;
    const bool ctrl = keys.down[key_left_ctrl] || keys.down[key_right_ctrl];
    for (size_t code = 0; code < keys.down.size(); ++code)
        if (keys.down[code] && !polled_down_[code]) k.add_press(KeyPress{static_cast<int32_t>(code), ctrl});
    polled_down_ = keys.down;
    keys.press_count = 0;
    return k;
}

void HeadlessBackend::message_box(const std::string& title, const std::string& text, MessageIcon icon) {
    messages.push_back({title, text, icon});
    if (on_message) on_message(messages.back());
}

}  // namespace kw
