#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/keys.h"
#include "base/numbers.h"
#include "platform/sdl/input_codes.h"
#include "platform/safe_write.h"
#include "platform/sdl/input_latch.h"
#include "platform/sdl/message_text.h"
#include "platform/sdl/presenter.h"

namespace kw {

namespace {

pid_t program_pid = 0;

// SDL shows its X11 message box from a forked child and waits for it. When
// the program is ended by a signal meanwhile, the box must go with it rather
// than stay on the desktop as an orphan.
extern "C" void end_with_program() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program_pid) _exit(1);  // the program ended before prctl
}

// Every ending signal ends the program with the shell's 128 + signal number;
// a screenshot or map being written when it comes leaves no temporary file.
void install_signal_handlers() {
    end_writes_cleanly_on_signals();
    if (program_pid == 0) {
        program_pid = getpid();
        pthread_atfork(nullptr, nullptr, end_with_program);
    }
}

// SDL falls back to these when no display answers; they show nothing.
bool is_unseen_driver(const char* name) {
    return name != nullptr && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0);
}

bool driver_was_asked_for(const char* name) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked != nullptr && name != nullptr && SDL_strcasestr(asked, name) != nullptr;
}

class SdlBackend final : public Backend {
public:
    SdlBackend() { install_signal_handlers(); }
    ~SdlBackend() override { release(); }

    bool init_screen_system() override;
    bool init_mouse() override { return video_ready_; }
    bool init_keyboard() override { return video_ready_; }
    bool open_screen(int32_t width, int32_t height, int32_t depth, const std::string& title) override;
    bool open_window(int32_t number, int32_t x, int32_t y, int32_t inner_width, int32_t inner_height,
                     const std::string& title) override;
    bool open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height,
                              bool stretch) override;
    void close_screen() override { presenter_.close(); close_window(); }
    void present(const Surface& back_buffer) override;
    bool screen_active() override;
    MouseSnapshot poll_mouse(int32_t screen_w, int32_t screen_h) override;
    KeyboardSnapshot poll_keyboard() override;
    std::string key_name(int32_t code) override;
    uint32_t now_ms() override { return SDL_GetTicks(); }
    void message_box(const std::string& title, const std::string& text, MessageIcon icon) override;
    int32_t display_dpi() override;
    void raise_priority() override { (void)setpriority(PRIO_PROCESS, 0, -10); }
    [[noreturn]] void end_program(int status) override;

private:
    bool make_window(int x, int y, int w, int h, Uint32 flags, const std::string& title);
    bool make_presentation(int32_t width, int32_t height);
    void close_window();
    void release();
    void pump_events();
    // Closing the window reads as a press of Escape, held from then on.
    void request_quit() {
        quit_requested_ = true;
        keys_.press(static_cast<size_t>(key_escape));
    }
    void hold_pointer(bool hold);

    bool video_ready_ = false;
    bool quit_requested_ = false;
    bool pointer_held_ = false;
    SDL_Window* window_ = nullptr;
    sdl::Presenter presenter_;
    // Keys by scan code, buttons 0 left and 1 right.
    sdl::InputLatch<256> keys_;
    sdl::InputLatch<2> buttons_;
};

namespace {

// One line on standard error when no display opens, beside the start-up's
// message about the screen service: which display was asked for, if any.
void say_no_display(const char* why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string line = "kachelwerk: no display could be opened: ";
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        line += "neither DISPLAY nor WAYLAND_DISPLAY is set (start the game on a graphical desktop, or under Xvfb)";
    } else {
        if (x11 != nullptr && *x11 != '\0') line += std::string("DISPLAY=") + x11 + " ";
        if (wayland != nullptr && *wayland != '\0') line += std::string("WAYLAND_DISPLAY=") + wayland + " ";
        line += "does not answer";
        if (why != nullptr && *why != '\0') line += std::string(" (") + why + ")";
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

bool SdlBackend::init_screen_system() {
    if (video_ready_) return true;
    // The backend's own handlers end the program on Ctrl+C; SDL's would only
    // post a quit event that a stuck start-up never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Losing the focus must not minimise the full screen: the engine keeps
    // drawing and only lets the pointer go.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        say_no_display(SDL_GetError());
        return false;
    }
    install_signal_handlers();  // in case SDL touched them after all
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (is_unseen_driver(driver) && !driver_was_asked_for(driver))) {
        say_no_display(driver != nullptr ? "only an unseen video driver answered" : nullptr);
        SDL_Quit();
        return false;
    }
    video_ready_ = true;
    return true;
}

bool SdlBackend::make_window(int x, int y, int w, int h, Uint32 flags, const std::string& title) {
    if (!video_ready_ || window_ != nullptr) return false;
    window_ = SDL_CreateWindow(sdl::message_to_utf8(title).c_str(), x, y, w, h, flags);
    if (window_ == nullptr) return false;
    SDL_ShowCursor(SDL_DISABLE);  // the engine draws its own cursor
    SDL_RaiseWindow(window_);
    // Without a window manager nobody hands out the keyboard focus.
    SDL_SetWindowInputFocus(window_);
    return true;
}

bool SdlBackend::make_presentation(int32_t width, int32_t height) {
    if (window_ == nullptr || width <= 0 || height <= 0) return false;
    return presenter_.open(window_, width, height);
}

bool SdlBackend::open_screen(int32_t width, int32_t height, int32_t, const std::string& title) {
    if (!video_ready_) return false;
    int display = 0;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return false;
    // Borderless at the desktop's own size: a window manager treats it as a
    // full screen, and without one nothing would enlarge a smaller window.
    if (!make_window(bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN, title))
        return false;
    if (!make_presentation(width, height)) {
        close_window();
        return false;
    }
    return true;
}

bool SdlBackend::open_window(int32_t, int32_t x, int32_t y, int32_t inner_width, int32_t inner_height,
                             const std::string& title) {
    if (inner_width <= 0 || inner_height <= 0) return false;
    return make_window(x, y, inner_width, inner_height, SDL_WINDOW_SHOWN, title);
}

bool SdlBackend::open_windowed_screen(int32_t, int32_t, int32_t, int32_t width, int32_t height, bool) {
    return make_presentation(width, height);
}

void SdlBackend::close_window() {
    if (window_ == nullptr) return;
    hold_pointer(false);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlBackend::release() {
    close_screen();
    if (video_ready_) SDL_Quit();
    video_ready_ = false;
}

void SdlBackend::present(const Surface& back_buffer) { presenter_.present(back_buffer); }

// Presses and releases are taken from the events, in their order, so that a
// tap shorter than a frame still reaches the next snapshot (InputLatch).
void SdlBackend::pump_events() {
    if (!video_ready_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT: request_quit(); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const int32_t code = sdl::set1_code(event.key.keysym.scancode);
                if (code == 0) break;
                // A key the system repeats while it is held is one press.
                if (event.type == SDL_KEYDOWN && event.key.repeat == 0)
                    keys_.press(static_cast<size_t>(code), (event.key.keysym.mod & KMOD_CTRL) != 0);
                else if (event.type == SDL_KEYUP)
                    keys_.release(static_cast<size_t>(code));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
                if (button < 0) break;
                if (event.type == SDL_MOUSEBUTTONDOWN) buttons_.press(static_cast<size_t>(button));
                else buttons_.release(static_cast<size_t>(button));
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: request_quit(); break;
                    case SDL_WINDOWEVENT_EXPOSED: presenter_.window_exposed(); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: presenter_.window_resized(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: keys_.release_all(); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

bool SdlBackend::screen_active() {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlBackend::hold_pointer(bool hold) {
    if (window_ == nullptr || hold == pointer_held_) return;
    SDL_SetWindowGrab(window_, hold ? SDL_TRUE : SDL_FALSE);
    pointer_held_ = hold;
}

MouseSnapshot SdlBackend::poll_mouse(int32_t screen_w, int32_t screen_h) {
    pump_events();
    MouseSnapshot m;
    if (window_ == nullptr) return m;
    hold_pointer(screen_active());

    int wx = 0, wy = 0;
    if (SDL_GetMouseFocus() == window_) {
        SDL_GetMouseState(&wx, &wy);
    } else {
        // Outside the window SDL has no fresh position: ask the desktop. A
        // button held there belongs to some other window.
        int gx = 0, gy = 0, px = 0, py = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &px, &py);
        wx = gx - px;
        wy = gy - py;
        buttons_.release_all();
    }
    if (presenter_.is_open()) {
        const sdl::BackBufferPoint p = presenter_.to_back_buffer(wx, wy);
        m.x = std::clamp(p.x, 0, std::max(screen_w - 1, 0));
        m.y = std::clamp(p.y, 0, std::max(screen_h - 1, 0));
    } else {
        m.x = std::clamp(wx, 0, std::max(screen_w - 1, 0));
        m.y = std::clamp(wy, 0, std::max(screen_h - 1, 0));
    }
    const auto buttons = buttons_.take();
    m.left = buttons[0];
    m.right = buttons[1];
    return m;
}

KeyboardSnapshot SdlBackend::poll_keyboard() {
    pump_events();
    KeyboardSnapshot k;
    const auto down = keys_.take();
    for (size_t code = 1; code < k.down.size(); ++code) k.down[code] = down[code];
    keys_.take_presses([&](const sdl::InputLatch<256>::Press& press) {
        k.add_press(KeyPress{static_cast<int32_t>(press.index), press.tag});
    });
    // Closing the window asks the program to end the way Escape does.
    if (quit_requested_) k.down[static_cast<size_t>(key_escape)] = true;
    return k;
}

std::string SdlBackend::key_name(int32_t code) {
    const int32_t usage = sdl::usb_usage_of(code);
    if (!video_ready_ || usage == 0) return us_key_name(code);
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(usage));
    const char* name = key == SDLK_UNKNOWN ? nullptr : SDL_GetKeyName(key);
    if (name == nullptr || *name == '\0') return us_key_name(code);
    return name;
}

void SdlBackend::message_box(const std::string& title, const std::string& text, MessageIcon icon) {
    const std::string line = sdl::message_log_line(title, text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    // The box needs the pointer: let it go and show it.
    hold_pointer(false);
    SDL_ShowCursor(SDL_ENABLE);
    // A box shown without an icon gets no icon flag.
    const Uint32 flags = icon == MessageIcon::warning ? SDL_MESSAGEBOX_WARNING : 0;
    SDL_ShowSimpleMessageBox(flags, sdl::message_to_utf8(title).c_str(), sdl::message_to_utf8(text).c_str(),
                             window_);
    if (window_ != nullptr) SDL_ShowCursor(SDL_DISABLE);
}

int32_t SdlBackend::display_dpi() {
    if (!video_ready_) return 96;
    int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) display = 0;
    float vertical = 0.0f;
    if (SDL_GetDisplayDPI(display, nullptr, nullptr, &vertical) != 0 || !(vertical >= 1.0f && vertical < 10000.0f))
        return 96;
    return round_half_even(vertical);
}

void SdlBackend::end_program(int status) {
    release();
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace

std::unique_ptr<Backend> make_sdl_backend() { return std::make_unique<SdlBackend>(); }

}  // namespace kw
