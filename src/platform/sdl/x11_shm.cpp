/*
 * Shows frames in an X11 window by copying them from two System V shared-memory images that the X
 * server maps too. open builds the connection, both images and the drawing context; then each
 * frame takes an image from next_image, is drawn into it, and goes out through put, which switches
 * to the other image. The in_flight mark ties the two ends together: put sets it, and
 * wait_until_free clears it when the server's completion event arrives. A failure at any stage of
 * open ends in the closed state, where next_image gives null and put does nothing.
 */
#include "platform/sdl/x11_shm.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace kw::sdl {

struct XShmScreen::Buffer {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool attached = false;
    bool in_flight = false;  // sent, the server's completion not yet seen
    Buffer() {
        segment.shmid = -1;
        segment.shmaddr = nullptr;
    }
};

namespace {

// Whether a failing X request happened while attaching (a remote server
// cannot reach our shared memory).
bool attach_failed = false;
// Xlib's default error handler ends the process, so this one stands in while attaching and turns a
// refusal into a flag that open can test.
int note_failure(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

Display* as_display(void* d) { return static_cast<Display*>(d); }

}  // namespace

bool XShmScreen::open(SDL_Window* window, const Letterbox& box, int32_t window_w, int32_t window_h) {
    close();
    SDL_SysWMinfo info;
    // SDL reads this version to know which layout of the struct the caller was built with, so it
    // must be set before the query.
    SDL_VERSION(&info.version);
    if (box.w <= 0 || box.h <= 0 || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    // A connection of our own: SDL reads every event of its connection and
    // would swallow the completion events this way waits for.
    Display* display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (display == nullptr) return false;
    display_ = display;
    window_ = info.info.x11.window;
    box_ = box;
    window_w_ = window_w;
    window_h_ = window_h;
    XWindowAttributes attributes{};
    // Frames are written as 32-bit XRGB straight into the shared image with no conversion, so a
    // window with other depth or colour masks is refused.
    if (!XShmQueryExtension(display) || XGetWindowAttributes(display, window_, &attributes) == 0 ||
        attributes.visual == nullptr || attributes.depth != 24 || attributes.visual->red_mask != 0xFF0000ul ||
        attributes.visual->green_mask != 0xFF00ul || attributes.visual->blue_mask != 0xFFul) {
        close();
        return false;
    }
    // The server assigns extension event numbers when it runs, so the completion type is worked
    // out for each connection.
    completion_event_ = XShmGetEventBase(display) + ShmCompletion;
    buffers_ = new Buffer[2];
    for (int i = 0; i < 2; ++i) {
        Buffer& b = buffers_[i];
        b.image = XShmCreateImage(display, attributes.visual, 24, ZPixmap, nullptr, &b.segment,
                                  static_cast<unsigned>(box.w), static_cast<unsigned>(box.h));
        // next_image reports the pitch in whole 32-bit pixels, which holds only when a row's bytes
        // divide by 4.
        if (b.image == nullptr || b.image->bits_per_pixel != 32 || b.image->bytes_per_line % 4 != 0) {
            close();
            return false;
        }
        b.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(b.image->bytes_per_line) * static_cast<size_t>(box.h),
                                 IPC_CREAT | 0600);
        if (b.segment.shmid < 0) {
            close();
            return false;
        }
        b.segment.shmaddr = b.image->data = static_cast<char*>(shmat(b.segment.shmid, nullptr, 0));
        // shmat reports failure as -1, not null. The pointer is put back to null so that close
        // does not detach it, and the segment is removed here because the removal further down is
        // not reached.
        if (b.segment.shmaddr == reinterpret_cast<char*>(-1)) {
            b.segment.shmaddr = b.image->data = nullptr;
            shmctl(b.segment.shmid, IPC_RMID, nullptr);
            b.segment.shmid = -1;
            close();
            return false;
        }
        b.segment.readOnly = False;
        attach_failed = false;
        XErrorHandler previous = XSetErrorHandler(note_failure);
        const bool attached = XShmAttach(display, &b.segment) != 0;
        // XShmAttach only queues the request. The round trip brings any error in while
        // note_failure is still installed.
        XSync(display, False);
        XSetErrorHandler(previous);
        // Marked for removal now: the segment goes when both sides let go,
        // also when the program is killed.
        shmctl(b.segment.shmid, IPC_RMID, nullptr);
        if (!attached || attach_failed) {
            close();
            return false;
        }
        b.attached = true;
    }
    gc_ = XCreateGC(display, window_, 0, nullptr);
    if (gc_ == nullptr) {
        close();
        return false;
    }
    XSetForeground(display, static_cast<GC>(gc_), BlackPixel(display, DefaultScreen(display)));
    current_ = 0;
    return true;
}

// Works on a half-built state too, since each resource is tested before its release, and a second
// call finds nothing left. The first XSync lets the server finish queued puts before the segments
// go.
void XShmScreen::close() {
    Display* display = as_display(display_);
    if (display != nullptr) XSync(display, False);
    if (buffers_ != nullptr) {
        for (int i = 0; i < 2; ++i) {
            Buffer& b = buffers_[i];
            if (display != nullptr && b.attached) XShmDetach(display, &b.segment);
            if (b.image != nullptr) {
                b.image->data = nullptr;  // the segment is not Xlib's to free
                XDestroyImage(b.image);
            }
            if (b.segment.shmaddr != nullptr) shmdt(b.segment.shmaddr);
        }
        delete[] buffers_;
        buffers_ = nullptr;
    }
    if (display != nullptr) {
        if (gc_ != nullptr) XFreeGC(display, static_cast<GC>(gc_));
        XCloseDisplay(display);
    }
    gc_ = nullptr;
    display_ = nullptr;
}

void XShmScreen::wait_until_free(int i) {
    Display* display = as_display(display_);
    Buffer& b = buffers_[i];
    // The server answers every put; should an answer never come (the put
    // failed), the image is taken back after a while rather than waiting forever.
    int quiet = 0;
    while (b.in_flight) {
        if (XPending(display) == 0) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            // Ten silent waits of 100 ms, about one second in all, give the image up as free. A
            // poll cut short by a signal returns -1 and is not counted.
            if (poll(&fd, 1, 100) == 0 && ++quiet >= 10) {
                b.in_flight = false;
                break;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != completion_event_) continue;
        const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
        // The event may belong to the other image, so both are checked; otherwise that image's
        // completion would be lost and its next wait would run to the time limit.
        for (int k = 0; k < 2; ++k)
            if (done.shmseg == buffers_[k].segment.shmseg) buffers_[k].in_flight = false;
    }
}

// Gives the same image until put switches. Its pixels are those last drawn into this image,
// normally two puts ago, not the frame sent last.
uint32_t* XShmScreen::next_image(size_t& pitch_pixels) {
    if (!is_open()) return nullptr;
    wait_until_free(current_);
    XImage* image = buffers_[current_].image;
    pitch_pixels = static_cast<size_t>(image->bytes_per_line) / 4;
    return reinterpret_cast<uint32_t*>(image->data);
}

void XShmScreen::put(const std::vector<Rows>& rows, bool with_bars) {
    if (!is_open()) return;
    Display* display = as_display(display_);
    GC gc = static_cast<GC>(gc_);
    if (with_bars) {
        // For a 1920x1080 window with a 1440x1080 picture at x 240, right is 1680: two side bars
        // of 240 pixels are filled, and none above or below.
        const int32_t right = box_.x + box_.w, bottom = box_.y + box_.h;
        if (box_.x > 0) XFillRectangle(display, window_, gc, 0, 0, static_cast<unsigned>(box_.x), static_cast<unsigned>(window_h_));
        if (right < window_w_)
            XFillRectangle(display, window_, gc, right, 0, static_cast<unsigned>(window_w_ - right), static_cast<unsigned>(window_h_));
        if (box_.y > 0) XFillRectangle(display, window_, gc, 0, 0, static_cast<unsigned>(window_w_), static_cast<unsigned>(box_.y));
        if (bottom < window_h_)
            XFillRectangle(display, window_, gc, 0, bottom, static_cast<unsigned>(window_w_), static_cast<unsigned>(window_h_ - bottom));
    }
    Buffer& b = buffers_[current_];
    // The server copies in the order asked: the answer to the last put says
    // that the image is free again.
    auto valid = [&](const Rows& r) { return std::max(r.begin, 0) < std::min(r.end, box_.h); };
    // rows.size() stands for no valid range: nothing is then sent or marked in flight, yet the
    // images still switch.
    size_t last_valid = rows.size();
    for (size_t i = 0; i < rows.size(); ++i)
        if (valid(rows[i])) last_valid = i;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!valid(rows[i])) continue;
        // With a picture 600 rows high, -5..20 becomes 0..20 and 590..700 becomes 590..600.
        const int32_t begin = std::max(rows[i].begin, 0), end = std::min(rows[i].end, box_.h);
        const bool last = i == last_valid;
        XShmPutImage(display, window_, gc, b.image, 0, begin, box_.x, box_.y + begin, static_cast<unsigned>(box_.w),
                     static_cast<unsigned>(end - begin), last ? True : False);
        if (last) b.in_flight = true;
    }
    // Nothing here waits for a reply, so without the flush the requests could sit in Xlib's buffer
    // until a later call.
    XFlush(display);
    current_ ^= 1;
}

}  // namespace kw::sdl
