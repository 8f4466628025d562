// Bringing the finished back buffer into the window, paced to the display.
//
// Three ways, chosen once when the screen opens and named on standard error:
// - a streaming texture drawn by SDL's renderer, when that renderer runs on
//   a real graphics processor (vertical sync where the driver offers it);
// - otherwise, on X11, two shared-memory images of the picture area
//   (x11_shm.h): the engine scales the picture straight into one on a few
//   threads while the server copies the other;
// - otherwise SDL's window surface, scaled into the same way, of which only
//   the picture area is handed over.
// An OpenGL renderer that draws in software (a rasteriser such as llvmpipe)
// or SDL's software renderer would cost several times more than either of
// the last two.
// Shrinking is area-averaged and enlarging nearest-pixel on both ways (see
// Scaler); the mouse uses the same mapping (letterbox.h). Nothing is
// allocated per frame.
//
// Environment (for measuring; the game itself takes no arguments):
//   KW_PRESENT=texture|shm|surface  takes that way whatever the renderer is
//   KW_UNPACED=1                 presents at once: no vertical sync, no waiting
//   KW_PRESENT_STATS=1           writes the present times and frame intervals
//                                to standard error when the screen closes
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/row_changes.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/x11_shm.h"
#include "platform/surface.h"
#include "platform/workers.h"

namespace kw::sdl {

class Presenter {
public:
    Presenter();
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows a width x height back buffer in window from now on.
    bool open(SDL_Window* window, int32_t width, int32_t height);
    void close();
    bool is_open() const { return window_ != nullptr; }

    void present(const Surface& back_buffer);
    // The window's contents were lost or its size changed.
    void window_exposed() { whole_window_ = true; }
    void window_resized() { layout_stale_ = true; }

    // The back-buffer pixel under a window pixel.
    BackBufferPoint to_back_buffer(int32_t wx, int32_t wy) const {
        return window_to_back_buffer(wx, wy, box_, width_, height_);
    }

private:
    enum class Way { none, texture, shared_memory, surface };
    struct Statistics;

    bool open_texture(bool vsync);
    bool open_surface();
    bool open_shared_memory();
    void lay_out_scaler(int32_t target_w, int32_t target_h);
    void present_shared_memory(const Surface& back_buffer);
    bool lay_out_surface(SDL_Surface* surface);
    bool lay_out_texture();
    void present_surface(const Surface& back_buffer);
    void present_texture(const Surface& back_buffer);
    void scale_into(const Surface& back_buffer, uint32_t* target, size_t target_pitch,
                    const uint8_t* only_rows = nullptr);
    void find_changed_rows(const Surface& back_buffer);
    void wait_for_moment();
    void announce(const std::string& why);

    SDL_Window* window_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    Way way_ = Way::none;
    bool unpaced_ = false;
    bool vsync_ = false;
    int32_t refresh_hz_ = 0;
    bool refresh_known_ = false;
    bool announced_ = false;

    Letterbox box_;
    Scaler scaler_;
    std::vector<Scaler::Scratch> scratch_;
    int32_t bands_ = 1;  // the scaling job's bands of rows
    FramePacer pacer_;
    bool layout_stale_ = true;
    bool whole_window_ = true;
    int64_t waited_ns_ = 0;  // of the present under way, not counted as its time

    // surface way
    SDL_Surface* surface_ = nullptr;
    int32_t surface_w_ = 0, surface_h_ = 0;
    SDL_Surface* staging_ = nullptr;  // when the window's pixel format is not XRGB

    // shared-memory way: only the rows that changed are scaled and sent
    XShmScreen shm_;
    RowChanges changes_;
    int64_t filled_in_[2] = {-1, -1};  // the frame each image shows, -1 none
    int64_t shown_ = -1;               // the frame the window shows
    std::vector<uint8_t> to_scale_;    // by picture row
    std::vector<XShmScreen::Rows> to_send_;

    // texture way
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t output_w_ = 0, output_h_ = 0;

    // one scaling job, shared by the worker threads
    struct Job {
        const Surface* source = nullptr;
        uint32_t* target = nullptr;
        size_t target_pitch = 0;
        const uint8_t* only_rows = nullptr;
    } job_;

    std::unique_ptr<Statistics> stats_;
};

}  // namespace kw::sdl
