/*
 * Asks Linux directly for processors, memory and random bytes, turning each failure into 0,
 * nullptr or false, except in unmapping and advising, whose results are dropped.
 */
#include <sched.h>
#include <sys/mman.h>
#include <sys/random.h>

#include <cstdint>

#include "platform/os.h"

namespace kw {

int32_t system_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return 0;
}

void* map_huge_pages(size_t length, size_t huge_page_bytes) {
    // Map one page more and give back what lies before the boundary and
    // after the end.
    if (length + huge_page_bytes < length) return nullptr;
    void* const raw = ::mmap(nullptr, length + huge_page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to a boundary: with 2 MiB pages and raw at 5 MiB, aligned is 6 MiB, so 1 MiB goes
    // from each end; an aligned raw gives back one whole page at the end.
    const uintptr_t aligned = (start + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
    if (aligned > start) ::munmap(raw, aligned - start);
    const size_t after = huge_page_bytes - (aligned - start);
    if (after > 0) ::munmap(reinterpret_cast<void*>(aligned + length), after);
    return reinterpret_cast<void*>(aligned);
}

void unmap_pages(void* data, size_t length) { ::munmap(data, length); }

void advise_huge_pages(void* data, size_t length) { ::madvise(data, length, MADV_HUGEPAGE); }

bool random_bytes(void* bytes, size_t size) {
    // An error (-1) and a short count both fail the comparison, so true means every byte was
    // filled.
    return ::getrandom(bytes, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
}

}  // namespace kw
