// Memory for many small pieces that are read in an order unlike the order
// they were made in (the object records, read in drawing order every frame):
// carved from blocks of whole huge pages the system is asked to back with
// huge pages, so that going from one piece to the next seldom needs a fresh
// page-table walk.
//
// Pieces up to record_piece_limit bytes are rounded up to whole cache lines
// and carved from the blocks; a piece given back is kept for the next piece
// of its size, so the memory held is that of the most pieces of each size
// alive at once. A piece of a huge page or more (an array of such records)
// is a mapping of its own in whole huge pages, advised as the blocks are;
// the pieces between come from the heap. Running out of memory
// throws std::bad_alloc, as new does. Safe to use from several threads.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>

namespace kw {

inline constexpr size_t record_piece_limit = 4096;

void* take_record_memory(size_t bytes);
void give_back_record_memory(void* data, size_t bytes);

// An allocator for standard containers on that memory; all of them are
// equal, as they share it, so a container moved takes its pieces along (and
// its elements need no assignment of their own).
template <class T>
struct RecordAllocator {
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    RecordAllocator() = default;
    template <class U>
    RecordAllocator(const RecordAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(take_record_memory(n * sizeof(T)));
    }
    void deallocate(T* data, size_t n) noexcept { give_back_record_memory(data, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const RecordAllocator&, const RecordAllocator<U>&) noexcept {
        return true;
    }
};

}  // namespace kw
