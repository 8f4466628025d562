#include "platform/headless/headless_backend.h"

#include <algorithm>

namespace kw {

MouseSnapshot HeadlessBackend::poll_mouse(int32_t w, int32_t h) {
    MouseSnapshot m = mouse;
    m.x = std::clamp(m.x, 0, std::max(0, w - 1));
    m.y = std::clamp(m.y, 0, std::max(0, h - 1));
    return m;
}

void HeadlessBackend::message_box(const std::string& title, const std::string& text, MessageIcon icon) {
    messages.push_back({title, text, icon});
    if (on_message) on_message(messages.back());
}

}  // namespace kw
