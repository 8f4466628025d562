// The headless runner's line reader on arbitrary text.
#include <string>

#include "../apps/sim_script.h"

// Cuts the text at newlines and parses each piece on its own, trapping when a refusal gives no
// reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <= the piece after the last newline counts too, even empty: "a\n" gives "a" and "".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        kw::SimCommand command;
        std::string error;
        const bool ok = kw::parse_sim_line(text.substr(start, end - start), command, error);
        if (!ok && error.empty()) __builtin_trap();
        start = end + 1;
    }
    return 0;
}
