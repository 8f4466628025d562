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

}  // namespace kw
