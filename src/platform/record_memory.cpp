#include "platform/record_memory.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/os.h"
#include "platform/page_memory.h"

namespace kw {
namespace {

constexpr size_t line_bytes = 64;
constexpr size_t block_bytes = 2 * huge_page_bytes;
static_assert(alignof(std::max_align_t) <= line_bytes);

struct RecordPool {
    std::mutex mutex;
    char* next = nullptr;  // the rest of the newest block
    size_t left = 0;
    // Pieces given back, by size in lines.
    std::array<std::vector<void*>, record_piece_limit / line_bytes + 1> kept;
};

RecordPool& pool() {
    static RecordPool* const the_pool = new RecordPool;  // lives as long as the pieces it gave out
    return *the_pool;
}

size_t lines_of(size_t bytes) { return (bytes + line_bytes - 1) / line_bytes; }

// A piece of a huge page or more is a mapping of its own, in whole huge
// pages.
size_t mapped_length(size_t bytes) { return (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes; }

}  // namespace

void* take_record_memory(size_t bytes) {
    if (bytes >= huge_page_bytes) {
        const size_t length = mapped_length(bytes);
        void* const data = length < bytes ? nullptr : map_huge_pages(length, huge_page_bytes);
        if (data == nullptr) throw std::bad_alloc();
        advise_huge_pages(data, length);
        return data;
    }
    if (bytes > record_piece_limit) return ::operator new(bytes);
    const size_t lines = lines_of(bytes == 0 ? 1 : bytes);
    RecordPool& p = pool();
    const std::lock_guard lock(p.mutex);
    std::vector<void*>& kept = p.kept[lines];
    if (!kept.empty()) {
        void* const piece = kept.back();
        kept.pop_back();
        return piece;
    }
    const size_t size = lines * line_bytes;
    if (p.left < size) {
        void* const block = map_huge_pages(block_bytes, huge_page_bytes);
        if (block == nullptr) throw std::bad_alloc();
        advise_huge_pages(block, block_bytes);
        // What was left of the block before is too little for this piece and
        // stays unused.
        p.next = static_cast<char*>(block);
        p.left = block_bytes;
    }
    void* const piece = p.next;
    p.next += size;
    p.left -= size;
    return piece;
}

void give_back_record_memory(void* data, size_t bytes) {
    if (data == nullptr) return;
    if (bytes >= huge_page_bytes) {
        unmap_pages(data, mapped_length(bytes));
        return;
    }
    if (bytes > record_piece_limit) {
        ::operator delete(data);
        return;
    }
    RecordPool& p = pool();
    const std::lock_guard lock(p.mutex);
    try {
        p.kept[lines_of(bytes == 0 ? 1 : bytes)].push_back(data);
    } catch (const std::bad_alloc&) {
        // No room to keep it: the piece stays unused.
    }
}

}  // namespace kw
