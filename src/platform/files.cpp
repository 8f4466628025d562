// Placeholder until the files layer is built.
#include "platform/files.h"
namespace kw {
int32_t FileReader::read_int32() { return 0; }
std::string FileReader::read_line() { return {}; }
int64_t FileReader::file_length() { return 0; }
void FileReader::seek_file(int64_t) {}
bool FileReader::at_end() { return true; }
std::optional<std::string> FileSystem::resolve(const std::string&) const { return std::nullopt; }
std::optional<std::string> FileSystem::resolve_for_writing(const std::string&) const { return std::nullopt; }
std::optional<FileReader> FileSystem::open_file_read(const std::string&) const { return std::nullopt; }
std::vector<std::string> FileSystem::list_directory(const std::string&, const std::string&) const { return {}; }
bool wildcard_match(const std::string&, const std::string&) { return false; }
}  // namespace kw
