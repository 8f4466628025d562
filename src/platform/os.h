// The few calls into the operating system that differ between the desktop
// (Linux) and the browser build; os_linux.cpp and os_web.cpp hold the two.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kw {

// Processors the process may run on as the system reports them; 0 when it
// does not say. The browser build runs on one thread and answers 1.
int32_t system_processors();

// length bytes (a whole number of huge pages) of zeroed memory on a huge-page
// boundary, or nullptr; given back with unmap_pages.
void* map_huge_pages(size_t length, size_t huge_page_bytes);
void unmap_pages(void* data, size_t length);
// Asks the system to back the mapped pages with huge pages where it can (a
// hint; nothing changes where it cannot).
void advise_huge_pages(void* data, size_t length);

// Fills bytes from the system's random source without waiting; false when
// it has none to give yet.
bool random_bytes(void* bytes, size_t size);

}  // namespace kw
