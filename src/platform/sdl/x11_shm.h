// The picture handed to the X server through shared memory, without waiting
// for the server to copy it.
//
// SDL's window surface waits for the X server to take each frame (a full
// round trip after the copy); at large sizes that copy costs as much as
// drawing the frame. This way keeps two shared images of the picture area
// on a connection of its own, so the server copies one while the engine
// draws and scales the next, and a frame waits only when the server is more
// than a frame behind. Only on X11 with the shared-memory extension, on a
// 24-bit true-colour window; open answers false otherwise.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sdl/letterbox.h"

namespace kw::sdl {

class XShmScreen {
public:
    XShmScreen() = default;
    ~XShmScreen() { close(); }
    XShmScreen(const XShmScreen&) = delete;
    XShmScreen& operator=(const XShmScreen&) = delete;

    // Opens on the window for a picture at box; window_w x window_h is the
    // window's size, for the bars.
    bool open(SDL_Window* window, const Letterbox& box, int32_t window_w, int32_t window_h);
    void close();
    bool is_open() const { return display_ != nullptr; }

    // The image to draw the next frame into, once the server is done with it.
    uint32_t* next_image(size_t& pitch_pixels);
    // Rows begin .. end - 1 of the picture.
    struct Rows {
        int32_t begin, end;
    };
    // Sends those rows of the image from next_image, which then is the
    // server's until it has copied them; with_bars also paints the black bars
    // around the picture (after the window was shown or uncovered).
    void put(const std::vector<Rows>& rows, bool with_bars);
    // Which of the two images next_image hands out next.
    int current() const { return current_; }

private:
    struct Buffer;
    void wait_until_free(int i);

    void* display_ = nullptr;  // Display*
    unsigned long window_ = 0;
    void* gc_ = nullptr;       // GC
    int completion_event_ = 0;
    Letterbox box_;
    int32_t window_w_ = 0, window_h_ = 0;
    Buffer* buffers_ = nullptr;  // two
    int current_ = 0;
};

}  // namespace kw::sdl
