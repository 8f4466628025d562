// The browser backend: the back buffer on the page's canvas, input from the
// page's mouse and key events, the browser's clock, message boxes as an
// overlay on the page. Nothing here blocks: the page calls one frame from
// its animation callback, and a box is shown while the program goes on to
// its end.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace kw {

struct WebClock {
    // A fixed clock (for tests): starts at start and moves by step ms before
    // each frame, as the headless runner's does. Off: the browser's clock.
    bool fixed = false;
    uint32_t start = 0;
    uint32_t step = 16;
};

class WebBackend;
std::unique_ptr<WebBackend> make_web_backend(const WebClock& clock);

class WebBackend : public Backend {
public:
    // Called before each frame: moves a fixed clock on by its step.
    virtual void frame_begins() = 0;
};

}  // namespace kw
