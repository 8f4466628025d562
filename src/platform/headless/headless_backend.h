// Headless backend: a screen in memory, input and clock set by the caller.
//
// Used by the tests and by kachelwerk-sim. It has no window, no real input
// devices and no real clock: the caller sets the mouse, keys, focus and time
// before each frame. Message boxes are recorded (and handed to an optional
// listener) instead of shown. Ending the program throws ProgramEnded so that
// the caller stays in control. Every service can be made to fail, to test
// start-up's checks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kw {

struct MessageRecord {
    std::string title;
    std::string text;
    MessageIcon icon;
};

class HeadlessBackend : public Backend {
public:
    // Set by the caller. A key that goes down in `keys` between two polls is
    // reported as a press (with Ctrl as `keys` holds it), after any presses
    // the caller put in `keys.presses` itself; those are taken by the poll.
    MouseSnapshot mouse;
    KeyboardSnapshot keys;
    bool focus = true;
    uint32_t clock = 0;
    int32_t dpi = 96;
    bool screen_system_ok = true, mouse_ok = true, keyboard_ok = true, screen_ok = true;

    // Observed.
    std::vector<MessageRecord> messages;
    std::function<void(const MessageRecord&)> on_message;
    bool screen_open = false;
    int presented = 0;
    bool timer_raised = false;

    bool init_screen_system() override { return screen_system_ok; }
    bool init_mouse() override { return mouse_ok; }
    bool init_keyboard() override { return keyboard_ok; }
    bool open_screen(int32_t, int32_t, int32_t, const std::string&) override { return screen_open = screen_ok; }
    bool open_window(int32_t, int32_t, int32_t, int32_t, int32_t, const std::string&) override { return screen_ok; }
    bool open_windowed_screen(int32_t, int32_t, int32_t, int32_t, int32_t, bool) override {
        return screen_open = screen_ok;
    }
    void close_screen() override { screen_open = false; }
    void present(const Surface&) override { ++presented; }
    bool screen_active() override { return focus; }
    MouseSnapshot poll_mouse(int32_t w, int32_t h) override;
    KeyboardSnapshot poll_keyboard() override;
    uint32_t now_ms() override { return clock; }
    void message_box(const std::string& title, const std::string& text, MessageIcon icon) override;
    int32_t display_dpi() override { return dpi; }
    void begin_timer_period(uint32_t) override { timer_raised = true; }
    void end_timer_period(uint32_t) override { timer_raised = false; }
    [[noreturn]] void end_program(int status) override { throw ProgramEnded{status}; }

private:
    std::array<bool, 256> polled_down_{};
};

}  // namespace kw
