/*
 * Shows the back buffer in a window through a streaming texture, X shared memory or the window
 * surface. open picks the way, sets up the scaler and the pacing, and must succeed before present
 * draws at all. Each present brings the layout up to date, prepares the picture, waits for the
 * pacer's moment and only then shows it, so the wait hides the cost of scaling. The three ways
 * share the letterbox, the scaler with its scratch per band, and two flags: layout_stale_ asks for
 * a new layout, whole_window_ for the bars to be sent along with the picture.
 */
#include "platform/sdl/presenter.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kw::sdl {

namespace {

int64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void sleep_until_ns(int64_t at) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(at / 1'000'000'000);
    t.tv_nsec = static_cast<long>(at % 1'000'000'000);
    // The deadline is absolute, so a sleep cut short by a signal is simply repeated without adding
    // to the total wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && SDL_strcasecmp(v, value) == 0;
}

// Unset, empty and "0" mean off; any other text means on, even "false".
bool env_on(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// What SDL's own choice of renderer would draw with.
struct RendererProbe {
    bool found = false;       // an accelerated renderer could be made
    bool in_software = false;  // ... but it draws on the processor
    std::string name;         // SDL's renderer name
    std::string device;       // the OpenGL renderer string, when there is one
};

bool is_software_device(const std::string& device) {
    static const char* const rasterisers[] = {"llvmpipe", "softpipe", "software rasterizer", "swrast", "swr", "lavapipe"};
    for (const char* r : rasterisers)
        if (SDL_strcasestr(device.c_str(), r) != nullptr) return true;
    return false;
}

// Makes the accelerated renderer on a hidden window of its own, so the
// game's window never carries a renderer it does not keep.
RendererProbe probe_renderer() {
    RendererProbe probe;
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (window == nullptr) return probe;
    // Index -1 lets SDL take the first driver that meets the flags, the same choice open_texture
    // gets for the real window.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info{};
    if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
        probe.found = true;
        probe.name = info.name != nullptr ? info.name : "";
        probe.in_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || probe.name == "software";
        // The prefix covers the OpenGL ES drivers too. For other drivers device stays empty, and
        // only the flags and name above decide whether they draw in software.
        if (SDL_strncasecmp(probe.name.c_str(), "opengl", 6) == 0) {
            // The renderer's context is current on this thread.
            using GetString = const unsigned char* (*)(unsigned int);
            auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            constexpr unsigned int gl_renderer = 0x1F01;
            const unsigned char* device = get_string != nullptr ? get_string(gl_renderer) : nullptr;
            // Copied now, because the string belongs to the context that is destroyed below.
            if (device != nullptr) probe.device = reinterpret_cast<const char*>(device);
            if (is_software_device(probe.device)) probe.in_software = true;
        }
    }
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return probe;
}

// True when the scaler's 32-bit pixels can be written to a surface directly. The masks are
// compared rather than the format number, so the unused top byte does not matter.
bool is_xrgb(const SDL_PixelFormat* f) {
    return f != nullptr && f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
           f->Bmask == 0x000000FFu;
}

}  // namespace

// Present times and frame intervals, kept only when asked for.
struct Presenter::Statistics {
    // 262144 samples, about 73 minutes at 60 Hz. The space is reserved at the start so that
    // recording does not reallocate in the middle of a frame; later frames are not recorded.
    static constexpr size_t capacity = size_t{1} << 18;
    static constexpr int warm_up = 30;  // frames left out at the start
    std::vector<int64_t> present_ns, interval_ns;
    int frames = 0;
    int64_t last_shown = 0;

    Statistics() {
        present_ns.reserve(capacity);
        interval_ns.reserve(capacity);
    }
    void add(int64_t present, int64_t shown) {
        ++frames;
        if (frames > warm_up && present_ns.size() < capacity) {
            present_ns.push_back(present);
            if (last_shown != 0) interval_ns.push_back(shown - last_shown);
        }
        // Kept up during the warm-up as well, so frame 31, the first one recorded, already has an
        // interval to its predecessor.
        last_shown = shown;
    }
    // Sorts v in place and turns nanoseconds into milliseconds. The percentile is read by index:
    // with 200 samples it is v[198], the second largest. Without samples all three results are 0.
    static void summary(std::vector<int64_t>& v, double& mean, double& p99, double& worst) {
        mean = p99 = worst = 0.0;
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        double sum = 0.0;
        for (int64_t x : v) sum += static_cast<double>(x);
        mean = sum / static_cast<double>(v.size()) / 1e6;
        p99 = static_cast<double>(v[std::min(v.size() - 1, v.size() * 99 / 100)]) / 1e6;
        worst = static_cast<double>(v.back()) / 1e6;
    }
    void report() {
        double pm, pp, pw, im, ip, iw;
        summary(present_ns, pm, pp, pw);
        summary(interval_ns, im, ip, iw);
        std::fprintf(stderr,
                     "kachelwerk: %zu presents: present mean %.3f ms, 99th percentile %.3f ms, worst %.3f ms; "
                     "frame interval mean %.3f ms (%.1f frames per second), 99th percentile %.3f ms, worst %.3f ms\n",
                     present_ns.size(), pm, pp, pw, im, im > 0.0 ? 1000.0 / im : 0.0, ip, iw);
        std::fflush(stderr);
    }
};

Presenter::Presenter() = default;

Presenter::~Presenter() { close(); }

bool Presenter::open(SDL_Window* window, int32_t width, int32_t height) {
    // Lets open be called again: whatever an earlier open made is released first, and its
    // statistics are reported.
    close();
    if (window == nullptr || width <= 0 || height <= 0) return false;
    window_ = window;
    width_ = width;
    height_ = height;
    unpaced_ = env_on("KW_UNPACED");
    if (env_on("KW_PRESENT_STATS")) stats_ = std::make_unique<Statistics>();
    // The rows are shared out in bands, one for each of the program's
    // worker threads; the picture is the same for any number.
    bands_ = std::max(worker_threads(), 1);

    std::string why;
    bool opened = false;
    // A way asked for by name is tried alone. If it fails, open fails rather than falling back to
    // another, so the setting really tests that way.
    if (env_is("KW_PRESENT", "texture")) {
        opened = open_texture(!unpaced_);
        why = "asked for by KW_PRESENT=texture";
    } else if (env_is("KW_PRESENT", "shm")) {
        opened = open_shared_memory();
        why = "asked for by KW_PRESENT=shm";
    } else if (env_is("KW_PRESENT", "surface")) {
        opened = open_surface();
        why = "asked for by KW_PRESENT=surface";
    } else {
        const RendererProbe probe = probe_renderer();
        const std::string what = "the renderer '" + probe.name + "'" +
                                 (probe.device.empty() ? std::string() : " (" + probe.device + ")");
        // A renderer that draws on the processor would gain nothing over scaling here, so the
        // texture is tried only with real hardware behind it. Otherwise shared memory comes first,
        // then the surface.
        if (probe.found && !probe.in_software) {
            opened = open_texture(!unpaced_);
            why = what + " runs on a graphics processor";
            if (!opened) why = what + " could not draw in this window";
        } else {
            why = probe.found ? what + " draws in software" : "there is no accelerated renderer";
        }
        if (!opened) {
            opened = open_shared_memory();
            if (!opened) {
                opened = open_surface();
                why += ", and X shared memory is not to be had";
            }
        }
    }
    if (!opened) {
        close();
        return false;
    }

    int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    refresh_hz_ = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    const int64_t interval = refresh_interval_ns(refresh_hz_, &refresh_known_);
    // Only one thing may set the pace. With vertical sync the present itself blocks, so the pacer
    // is switched off; without it an unknown rate is paced as 60 Hz, 16666666 ns apart.
    pacer_.set_interval(unpaced_ || vsync_ ? 0 : interval);
    announce(why);
    return true;
}

bool Presenter::open_texture(bool vsync) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    // Only an explicit request for the texture accepts a renderer that is not accelerated.
    if (renderer_ == nullptr && env_is("KW_PRESENT", "texture"))
        renderer_ = SDL_CreateRenderer(window_, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (renderer_ == nullptr) return false;
    SDL_RendererInfo info{};
    // Asking for vertical sync does not guarantee it. The flag is read back, and if it was not
    // granted open sets the pacer instead.
    vsync_ = vsync && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    way_ = Way::texture;
    layout_stale_ = true;
    return lay_out_texture();
}

bool Presenter::open_surface() {
    // SDL would otherwise put the window surface on a renderer of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    way_ = Way::surface;
    vsync_ = false;
    return lay_out_surface(surface);
}

// Must run after each change of target size and before scale_into. Each band gets a scratch of its
// own, so bands running at the same time do not write to the same one.
void Presenter::lay_out_scaler(int32_t target_w, int32_t target_h) {
    scaler_.configure(width_, height_, target_w, target_h);
    scratch_.assign(static_cast<size_t>(bands_), Scaler::Scratch{});
    for (auto& s : scratch_) scaler_.prepare(s);
}

// Also called by present_shared_memory after a resize, so all records about the old images are
// reset here along with the layout.
bool Presenter::open_shared_memory() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    box_ = fit_letterbox(w, h, width_, height_);
    if (!shm_.open(window_, box_, w, h)) return false;
    lay_out_scaler(box_.w, box_.h);
    changes_.reset(width_, height_);
    // -1 is older than any row's change, which present_shared_memory counts from 0 up. Both images
    // are therefore filled completely on first use and the window is sent in full.
    filled_in_[0] = filled_in_[1] = shown_ = -1;
    to_scale_.assign(static_cast<size_t>(box_.h), 0);
    to_send_.clear();
    // There can be no more runs than rows, so collecting them during a present does not allocate.
    to_send_.reserve(static_cast<size_t>(box_.h));
    way_ = Way::shared_memory;
    vsync_ = false;
    layout_stale_ = false;
    whole_window_ = true;
    return true;
}

bool Presenter::lay_out_surface(SDL_Surface* surface) {
    // Pointer and size are kept so that present_surface can tell when SDL has handed out another
    // surface.
    surface_ = surface;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    box_ = fit_letterbox(surface->w, surface->h, width_, height_);
    lay_out_scaler(box_.w, box_.h);
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    // The scaler writes XRGB pixels only. For any other window format it draws into a staging
    // surface, which a blit then converts.
    if (!is_xrgb(surface->format)) {
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, box_.w, box_.h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (staging_ == nullptr) return false;
    }
    // Painted only at layout, since the scaled picture never touches the bars; whole_window_ makes
    // the next present send them.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the bars
    layout_stale_ = false;
    whole_window_ = true;
    return true;
}

bool Presenter::lay_out_texture() {
    int w = 0, h = 0;
    // Asks for the renderer's output in pixels, which can differ from the window size on a
    // high-density display.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    output_w_ = w;
    output_h_ = h;
    box_ = fit_letterbox(w, h, width_, height_);
    // Shrinking is filtered here, so the texture holds the finished picture;
    // enlarging is left to the processor, nearest-pixel.
    const bool shrink = box_.w < width_ || box_.h < height_;
    // A 640 x 480 back buffer shown at 320 x 240 gets a 320 x 240 texture, filled by the scaler.
    // Shown at 1280 x 960 it gets a 640 x 480 texture, which the renderer doubles.
    lay_out_scaler(shrink ? box_.w : width_, shrink ? box_.h : height_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // SDL reads this hint when a texture is created, so it has to be set before the next call.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 scaler_.target_w(), scaler_.target_h());
    if (texture_ == nullptr) return false;
    layout_stale_ = false;
    return true;
}

void Presenter::close() {
    if (stats_) stats_->report();
    stats_.reset();
    shm_.close();
    // The texture goes before its renderer, because destroying a renderer frees its textures and
    // would leave this pointer dangling.
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    texture_ = nullptr;
    renderer_ = nullptr;
    staging_ = nullptr;
    surface_ = nullptr;  // owned by the window
    window_ = nullptr;
    way_ = Way::none;
    vsync_ = false;
    layout_stale_ = whole_window_ = true;
}

void Presenter::announce(const std::string& why) {
    // close does not reset this, so opening again prints nothing more.
    if (announced_) return;
    announced_ = true;
    char scaling[160];
    std::snprintf(scaling, sizeof scaling, "%s %d x %d to %d x %d", scaler_.filtered() ? "area-averaged" : "nearest-pixel",
                  width_, height_, box_.w, box_.h);
    std::string pace;
    if (unpaced_) pace = "unpaced (KW_UNPACED)";
    else if (vsync_) pace = "paced by vertical sync";
    else
        pace = "paced at " + std::to_string(refresh_known_ ? refresh_hz_ : 60) + " Hz" +
               (refresh_known_ ? std::string(" (the display's refresh rate)") : std::string(" (the display reports no refresh rate)"));
    const char* way = way_ == Way::texture         ? "a streaming texture"
                      : way_ == Way::shared_memory ? "X shared memory (two images, sent without waiting)"
                                                   : "the window surface";
    const std::string line = std::string("kachelwerk: presenting through ") + way + ", " + scaling +
                             " on " + std::to_string(bands_) + " thread" + (bands_ == 1 ? "" : "s") +
                             ", because " + why + "; " + pace + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Presenter::scale_into(const Surface& back_buffer, uint32_t* target, size_t target_pitch,
                           const uint8_t* only_rows) {
    job_ = Job{&back_buffer, target, target_pitch, only_rows};
    run_tasks(bands_, [this, bands = bands_](int32_t band) {
        const Job& job = job_;
        const int32_t rows = scaler_.target_h();
        // Neighbouring bands share a boundary, so no row is missed or done twice: 100 rows in 3
        // bands give 0-33, 33-66 and 66-100, ends excluded. With fewer rows than bands some bands
        // are empty. The product is 64-bit to avoid overflow.
        const int32_t begin = static_cast<int32_t>(int64_t{rows} * band / bands);
        const int32_t end = static_cast<int32_t>(int64_t{rows} * (band + 1) / bands);
        scaler_.scale(job.source->pixels.data(), static_cast<size_t>(job.source->width), job.target, job.target_pitch,
                      begin, end, scratch_[static_cast<size_t>(band)], job.only_rows);
    });
}

// Splits the rows of the back buffer, not those of the scaled picture, so the bands differ from
// those in scale_into.
void Presenter::find_changed_rows(const Surface& back_buffer) {
    job_ = Job{&back_buffer, nullptr, 0, nullptr};
    run_tasks(bands_, [this, bands = bands_](int32_t band) {
        const int32_t rows = height_;
        changes_.take_rows(job_.source->pixels.data(), static_cast<size_t>(job_.source->width),
                           static_cast<int32_t>(int64_t{rows} * band / bands),
                           static_cast<int32_t>(int64_t{rows} * (band + 1) / bands));
    });
}

void Presenter::wait_for_moment() {
    const int64_t now = monotonic_ns();
    // Each call moves the schedule on by one interval, so it must be made once per frame shown.
    // With the pacer off it returns now and nothing sleeps.
    const int64_t at = pacer_.present_at(now);
    if (at > now) sleep_until_ns(at);
}

void Presenter::present(const Surface& back_buffer) {
    // A back buffer of another size is dropped without a message; the scaler and the row records
    // are laid out for exactly width_ x height_.
    if (way_ == Way::none || back_buffer.width != width_ || back_buffer.height != height_ ||
        back_buffer.pixels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_))
        return;
    const int64_t started = monotonic_ns();
    waited_ns_ = 0;
    switch (way_) {
        case Way::shared_memory: present_shared_memory(back_buffer); break;
        case Way::surface: present_surface(back_buffer); break;
        case Way::texture: present_texture(back_buffer); break;
        case Way::none: break;
    }
    if (stats_) {
        const int64_t shown = monotonic_ns();
        // Leaves out the pacer's wait so that the figure shows the work. Time blocked in vertical
        // sync is inside the present call and still counts.
        stats_->add(shown - started - waited_ns_, shown);
    }
}

void Presenter::present_shared_memory(const Surface& back_buffer) {
    if (layout_stale_) {
        // The window changed size: new images for the new picture area.
        if (!open_shared_memory()) return;
    }
    size_t pitch = 0;
    const int image = shm_.current();
    uint32_t* target = shm_.next_image(pitch);
    // The frame is skipped before any record is touched, so its changes are found again at the
    // next present.
    if (target == nullptr) return;
    // This image catches up with every row changed since it was last
    // filled; the window, with the rows changed since it was last sent.
    changes_.begin_frame();
    if (changes_.worth_reading()) find_changed_rows(back_buffer);
    else changes_.take_all_as_changed();
    changes_.end_frame();
    const int64_t frame = changes_.frame();
    // The two images take turns, so an image can be older than the window. If it was filled in
    // frame 5, the window shows frame 6 and a row last changed in frame 6, the row is scaled again
    // (6 > 5) but not sent (6 > 6 fails).
    const int64_t filled = filled_in_[image], shown = whole_window_ ? -1 : shown_;
    to_send_.clear();
    for (int32_t y = 0; y < box_.h; ++y) {
        int32_t first = 0, count = 0;
        // When shrinking, one picture row is made from several source rows, and the newest change
        // among them decides.
        scaler_.source_rows(y, first, count);
        int64_t newest = 0;
        for (int32_t k = 0; k < count; ++k) newest = std::max(newest, changes_.changed_in(first + k));
        to_scale_[static_cast<size_t>(y)] = newest > filled ? 1 : 0;
        // A run ending before row 10 is extended by a change in row 14 (14 - 10 = 4), while row 15
        // starts a new run. The unchanged rows in between can be sent too, because this image is
        // brought up to date in all rows before it goes out.
        if (newest > shown) {
            // Runs a few rows apart go as one: fewer requests for little more copying.
            if (!to_send_.empty() && y - to_send_.back().end <= 4) to_send_.back().end = y + 1;
            else to_send_.push_back({y, y + 1});
        }
    }
    scale_into(back_buffer, target, pitch, to_scale_.data());
    filled_in_[image] = frame;
    const int64_t before_wait = monotonic_ns();
    wait_for_moment();
    waited_ns_ = monotonic_ns() - before_wait;
    shm_.put(to_send_, whole_window_);
    // Recorded only after the send, so frames skipped earlier leave their rows marked as still to
    // be sent.
    shown_ = frame;
    whole_window_ = false;
}

void Presenter::present_surface(const Surface& back_buffer) {
    // Fetched anew each time, because SDL replaces the surface when the window is resized and the
    // old pointer is then no longer valid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    if (layout_stale_ || surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_) {
        if (!lay_out_surface(surface)) return;
    }
    if (box_.w <= 0 || box_.h <= 0) return;
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (staging_ == nullptr) {
        // Byte address of the picture's top-left pixel: with a pitch of 2560, x 10 and y 2 it lies
        // 2 * 2560 + 10 * 4 = 5160 bytes in. The scaler counts its pitch in pixels, hence the
        // division by 4.
        auto* origin = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(box_.y) * static_cast<size_t>(surface->pitch) +
                       static_cast<size_t>(box_.x) * 4;
        scale_into(back_buffer, reinterpret_cast<uint32_t*>(origin), static_cast<size_t>(surface->pitch) / 4);
    } else {
        scale_into(back_buffer, static_cast<uint32_t*>(staging_->pixels), static_cast<size_t>(staging_->pitch) / 4);
    }
    // Must come before the blit, as SDL refuses to blit to a locked surface.
    if (locked) SDL_UnlockSurface(surface);
    if (staging_ != nullptr) {
        SDL_Rect at{box_.x, box_.y, box_.w, box_.h};
        SDL_BlitSurface(staging_, nullptr, surface, &at);
    }
    const int64_t before_wait = monotonic_ns();
    wait_for_moment();
    waited_ns_ = monotonic_ns() - before_wait;
    // The whole window goes out once after each layout to bring the bars along; after that the
    // picture's rectangle is enough.
    if (whole_window_) {
        SDL_UpdateWindowSurface(window_);
        whole_window_ = false;
    } else {
        const SDL_Rect picture{box_.x, box_.y, box_.w, box_.h};
        SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
    }
}

void Presenter::present_texture(const Surface& back_buffer) {
    int w = 0, h = 0;
    if (layout_stale_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w != output_w_ || h != output_h_) {
        if (!lay_out_texture()) return;
    }
    if (scaler_.filtered()) {
        void* pixels = nullptr;
        int pitch = 0;
        // Locked texture memory is write-only and need not hold the last frame, so the whole
        // picture is scaled each time rather than just the changed rows.
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        scale_into(back_buffer, static_cast<uint32_t*>(pixels), static_cast<size_t>(pitch) / 4);
        SDL_UnlockTexture(texture_);
    } else {
        // Unscaled rows are uploaded as they are; the pitch is in bytes, four per pixel without
        // padding.
        SDL_UpdateTexture(texture_, nullptr, back_buffer.pixels.data(), width_ * 4);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Needed in each frame, since the renderer's buffer has no defined content after a present.
    SDL_RenderClear(renderer_);  // the bars
    const SDL_Rect picture{box_.x, box_.y, box_.w, box_.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    const int64_t before_wait = monotonic_ns();
    wait_for_moment();
    waited_ns_ = monotonic_ns() - before_wait;
    SDL_RenderPresent(renderer_);
}

}  // namespace kw::sdl
