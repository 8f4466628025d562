// When to show the next frame on a display that does not wait by itself.
//
// Without vertical sync a present returns at once, and a loop that never
// waits burns a whole core drawing frames the display cannot show. The
// pacer spaces presents one refresh interval apart: a present that comes
// early waits for its moment, one that comes late goes at once, and one
// that is more than an interval late starts the spacing anew from there
// rather than hurrying to catch up. Times are nanoseconds of a monotonic
// clock. Free of SDL so it can be checked without a display.
#pragma once
#include <algorithm>
#include <cstdint>

namespace kw::sdl {

class FramePacer {
public:
    // 0 (or less): no pacing, every present goes at once.
    void set_interval(int64_t interval_ns) {
        interval_ = interval_ns > 0 ? interval_ns : 0;
        started_ = false;
    }
    int64_t interval() const { return interval_; }

    // The moment the present due at `now` should go; the next one is due an
    // interval after it.
    int64_t present_at(int64_t now) {
        if (interval_ == 0) return now;
        if (!started_ || now - next_ > interval_) next_ = now;
        started_ = true;
        const int64_t at = std::max(now, next_);
        next_ = at + interval_;
        return at;
    }

private:
    int64_t interval_ = 0;
    int64_t next_ = 0;
    bool started_ = false;
};

// The refresh interval of a display that reports `hz` (0 or an unlikely
// value: not known, taken as 60 Hz).
inline int64_t refresh_interval_ns(int32_t hz, bool* known = nullptr) {
    const bool ok = hz >= 20 && hz <= 1000;
    if (known) *known = ok;
    return 1'000'000'000 / (ok ? hz : 60);
}

}  // namespace kw::sdl
