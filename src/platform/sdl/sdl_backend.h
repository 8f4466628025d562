// The real screen on SDL2: a window on the desktop, mouse, keyboard, clock
// and message boxes.
//
// The full screen is a borderless window covering the current desktop, with
// the back buffer scaled to fit and its aspect kept (presenter.h: how, and
// the environment variables for measuring it); the mouse reads in
// back-buffer pixels. Presents are paced to the display's refresh. Keys and
// buttons come from SDL's events: a press is held in the next snapshot even
// when it was released before it (input_latch.h). What this backend does not do:
// - change the display mode or colour depth: the back buffer is always
//   32-bit XRGB and the depth asked for is not checked;
// - more than one window: open_window makes the one window, and its number
//   and the stretch flag of open_windowed_screen are ignored (the screen is
//   always scaled into the window, aspect kept);
// - a finer system timer: the clock already counts whole milliseconds, so
//   the timer-period calls do nothing;
// - run unseen: without a reachable display (only SDL's offscreen or dummy
//   drivers, unless SDL_VIDEODRIVER asks for them) init_screen_system fails.
// SIGINT and SIGTERM end the process at once, without the frame loop.
#pragma once
#include <memory>

#include "platform/platform.h"

namespace kw {

std::unique_ptr<Backend> make_sdl_backend();

}  // namespace kw
