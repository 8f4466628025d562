// Windows-1252, the 8-bit text of the data files, turned into Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace kw {

// The code point of one Windows-1252 byte; the five bytes the code page
// leaves unassigned keep their C1 control code points.
uint32_t cp1252_code_point(uint8_t byte);
void append_utf8(std::string& out, uint32_t code_point);
std::string cp1252_to_utf8(const std::string& text);

}  // namespace kw
