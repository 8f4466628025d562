// The journal reader on arbitrary bytes: it reads every value or stops with
// its reason, and never crashes, hangs or runs out of memory; reading value
// by value finds what reading the whole journal found.
#include <cstdint>
#include <string>

#include "platform/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int64_t frames = 0;
    std::string error;
    const bool whole = kw::check_journal(bytes, frames, error);
    kw::JournalReader reader;
    if (!reader.open(bytes)) {
        if (whole || reader.error() != error) __builtin_trap();
        return 0;
    }
    kw::JournalEvent event;
    int64_t ends = 0;
    while (reader.next(event)) {
        if (event.kind == kw::JournalEvent::Kind::frame_end) ++ends;
        if (event.kind == kw::JournalEvent::Kind::clock) reader.skip_clock_run();
    }
    if (ends != frames || reader.frames_read() != frames || whole != reader.error().empty()) __builtin_trap();
    return 0;
}
