// Read-only access to the program folder's data files.
//
// Paths are written the way the data names them ("Objekte\Data.dat"): relative
// to the program folder, with backslashes (or slashes) as separators. A name
// whose exact letter case is missing is found case-insensitively. A path that
// would leave the program folder (absolute, a ".." part, a drive letter) is
// refused as if the file did not exist.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kw {

class FileReader {
public:
    explicit FileReader(std::FILE* f) : file_(f) {}
    // The next 4 bytes as a little-endian int32; a short read gives the bytes
    // present in the low positions and zeros above them.
    int32_t read_int32();
    // Text up to the next CR, LF, CR LF, NUL or end of file, without the end.
    // Empty at the end of the file.
    std::string read_line();
    int64_t file_length();
    void seek_file(int64_t offset);
    bool at_end();

private:
    struct Closer { void operator()(std::FILE* f) const { if (f) std::fclose(f); } };
    std::unique_ptr<std::FILE, Closer> file_;
};

class FileSystem {
public:
    explicit FileSystem(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    // The host path for a data path, or nothing when it is refused or missing.
    std::optional<std::string> resolve(const std::string& path) const;
    // The host path under which a new file of that name would be written
    // (folders resolved case-insensitively), or nothing when refused.
    std::optional<std::string> resolve_for_writing(const std::string& path) const;
    std::optional<FileReader> open_file_read(const std::string& path) const;
    // Names of the plain files in folder whose names match pattern ('*' and
    // '?' wildcards, letter case ignored); sub-folders are left out. Empty when
    // the folder is missing.
    std::vector<std::string> list_directory(const std::string& folder, const std::string& pattern) const;

private:
    std::string root_;
};

// The folder that holds the running program ("." when it cannot be told).
std::string executable_folder();

// Pattern match with '*' and '?', ignoring the letter case of a..z.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace kw
