#include "platform/page_memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform/os.h"

namespace kw {

PageMemory::PageMemory(size_t bytes) {
    if (bytes == 0) return;
    if (bytes < huge_page_bytes) {
        data_ = std::malloc(bytes);
        if (data_ == nullptr) throw std::bad_alloc();
        size_ = bytes;
        return;
    }
    // Whole huge pages, placed on a huge-page boundary.
    const size_t length = (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
    if (length < bytes) throw std::bad_alloc();
    data_ = map_huge_pages(length, huge_page_bytes);
    if (data_ == nullptr) throw std::bad_alloc();
    // Not advised for huge pages: the first such block of a process waited
    // for the system to find or make free huge pages (a first 2048 x 2048
    // load 49 to 60 ms against 42 to 46 ms page by page, 4096 x 4096 up to
    // 201 against 170 ms), and the first load is the one a player waits for.
    // Where the system gives huge pages by itself, the alignment lets it.
    size_ = bytes;
    mapped_ = length;
    fresh_zero_ = true;
}

PageMemory::PageMemory(PageMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      fresh_zero_(std::exchange(other.fresh_zero_, false)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
    if (this == &other) return *this;
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    fresh_zero_ = std::exchange(other.fresh_zero_, false);
    return *this;
}

PageMemory::~PageMemory() { release(); }

void PageMemory::release() {
    if (data_ != nullptr) {
        if (mapped_ != 0)
            unmap_pages(data_, mapped_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    fresh_zero_ = false;
}

}  // namespace kw
