// Held states from press and release events, without losing short taps.
//
// The engine reads keys and buttons once a frame as held or not. A press
// and its release that both arrive between two reads would leave no trace
// in the state at the moment of reading, so a press is latched: the next
// read sees the key held even when it was let go meanwhile, and the read
// after that sees the release. A key held across reads is reported as it
// is. Free of SDL so that it can be checked without a display.
#pragma once
#include <bitset>
#include <cstddef>

namespace kw::sdl {

template <size_t N>
class InputLatch {
public:
    void press(size_t i) {
        if (i >= N) return;
        held_.set(i);
        pressed_.set(i);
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

private:
    std::bitset<N> held_, pressed_;
};

}  // namespace kw::sdl
