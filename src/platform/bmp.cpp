// Placeholder until the BMP reader is built.
#include "platform/bmp.h"
namespace kw {
std::optional<Surface> decode_bmp(const uint8_t*, size_t) { return std::nullopt; }
bool write_bmp24(const Surface&, const std::string&) { return false; }
}  // namespace kw
