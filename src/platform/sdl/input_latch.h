// Held states from press and release events, without losing short taps.
//
// The engine reads keys and buttons once a frame as held or not. A press
// and its release that both arrive between two reads would leave no trace
// in the state at the moment of reading, so a press is latched: the next
// read sees the key held even when it was let go meanwhile, and the read
// after that sees the release. A key held across reads is reported as it
// is. Each press is also logged in order with a tag the caller gives (the
// keyboard tags whether Ctrl was held), so that several taps between two
// reads, or a chord whose keys come and go between them, are all seen.
// Free of SDL so that it can be checked without a display.
#pragma once
#include <array>
#include <bitset>
#include <cstddef>

namespace kw::sdl {

template <size_t N>
class InputLatch {
public:
    struct Press {
        size_t index;
        bool tag;
    };
    // Presses kept between two reads; later ones still latch the held state.
    static constexpr size_t max_logged = 32;

    void press(size_t i, bool tag = false) {
        if (i >= N) return;
        held_.set(i);
        pressed_.set(i);
        if (logged_ < max_logged) log_[logged_++] = Press{i, tag};
    }
    void release(size_t i) {
        if (i < N) held_.reset(i);
    }
    // Everything counts as let go (the input went to another window); taps
    // not yet read are still reported once.
    void release_all() { held_.reset(); }
    // The snapshot of one read: held now, or pressed since the last read.
    std::bitset<N> take() {
        const std::bitset<N> seen = held_ | pressed_;
        pressed_.reset();
        return seen;
    }
    // The presses since the last call, oldest first.
    template <class Visit>
    void take_presses(Visit visit) {
        for (size_t i = 0; i < logged_; ++i) visit(log_[i]);
        logged_ = 0;
    }

private:
    std::bitset<N> held_, pressed_;
    std::array<Press, max_logged> log_{};
    size_t logged_ = 0;
};

}  // namespace kw::sdl
