// Change stamps: a value drawn from one counter for the whole program, so
// that no two states of anything ever share a stamp. A cache keeps the stamps
// of what it was made from and is good exactly while they are unchanged;
// a copy of a thing may carry its stamp, since it holds the same contents.
#pragma once
#include <atomic>
#include <cstdint>

namespace kw {

inline std::atomic<uint64_t> stamp_counter{0};

inline uint64_t fresh_stamp() { return stamp_counter.fetch_add(1, std::memory_order_relaxed) + 1; }

// The stamp of something that changes often and is asked about seldom: a
// change only marks it (a plain store, fit for a loop over every cell or
// every drawing call), and the stamp is drawn when someone next asks.
class LazyStamp {
public:
    void changed() { changed_ = true; }
    uint64_t get() const {
        if (changed_) {
            stamp_ = fresh_stamp();
            changed_ = false;
        }
        return stamp_;
    }

private:
    mutable uint64_t stamp_ = 0;
    mutable bool changed_ = true;
};

}  // namespace kw
