// The kinds file's text form on arbitrary bytes, both ways: the text made of
// any bytes reads back to exactly those bytes or is refused, never to other
// bytes; and any text is read or refused with a reason, without a crash.
#include <cstdint>
#include <string>

#include "pack/kinds_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const kwpack::KindsFromText back = kwpack::text_to_kinds(kwpack::kinds_to_text(bytes));
    if (back.ok && back.bytes != bytes) __builtin_trap();
    const kwpack::KindsFromText read = kwpack::text_to_kinds(bytes);
    if (!read.ok && read.error.empty()) __builtin_trap();
    return 0;
}
