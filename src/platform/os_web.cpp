// The browser has one linear memory and no pages to map: big blocks come
// from the allocator, zeroed.
#include <unistd.h>

#include <cstdlib>

#include "platform/os.h"

namespace kw {

int32_t system_processors() { return 1; }

void* map_huge_pages(size_t length, size_t) { return std::calloc(length, 1); }

void unmap_pages(void* data, size_t) { std::free(data); }

void advise_huge_pages(void*, size_t) {}

// The page's crypto.getRandomValues, 256 bytes at most a call.
bool random_bytes(void* bytes, size_t size) { return size <= 256 && ::getentropy(bytes, size) == 0; }

}  // namespace kw
