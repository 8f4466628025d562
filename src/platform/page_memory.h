// Memory for the engine's largest arrays (the map grid's layers, a whole map
// file) taken from the system in whole pages.
//
// A block of at least `huge_page_bytes` is a mapping of its own, aligned to
// a huge-page boundary, whose pages the system zeroes as they are first
// written (so nothing zero-fills it first). Smaller blocks come from the heap.
// A block's bytes are not initialised by the block itself; a block mapped
// fresh from the system is known to be all zero (fresh_zero()), so a caller
// that needs zeros need not write them again. Running out of memory throws
// std::bad_alloc, as new does.
#pragma once
#include <cstddef>

namespace kw {

inline constexpr size_t huge_page_bytes = size_t{2} << 20;

class PageMemory {
public:
    PageMemory() = default;
    explicit PageMemory(size_t bytes);
    PageMemory(PageMemory&& other) noexcept;
    PageMemory& operator=(PageMemory&& other) noexcept;
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;
    ~PageMemory();

    void* data() const { return data_; }
    size_t size() const { return size_; }
    // Every byte is 0: the block was mapped fresh and nothing has written it
    // since (the owner clears the flag when it writes).
    bool fresh_zero() const { return fresh_zero_; }
    void written() { fresh_zero_ = false; }

private:
    void release();
    void* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;  // length of the mapping, 0 for a heap block
    bool fresh_zero_ = false;
};

}  // namespace kw
