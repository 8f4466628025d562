// Windows-1252, the 8-bit text of the data files, turned into Unicode and back.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kw {

// The code point of one Windows-1252 byte; the five bytes the code page
// leaves unassigned keep their C1 control code points.
uint32_t cp1252_code_point(uint8_t byte);
void append_utf8(std::string& out, uint32_t code_point);
std::string cp1252_to_utf8(const std::string& text);
// Strict UTF-8 as Windows-1252; nothing when the bytes are not UTF-8 or hold
// a character the code page lacks.
std::optional<std::string> utf8_to_cp1252(const std::string& s);

}  // namespace kw
