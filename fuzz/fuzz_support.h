// Shared by the fuzz targets: one scratch program folder per process.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kw::fuzz {

// Names the folder by process id, so fuzzers running side by side do not overwrite each other's
// inputs. It is created on the first call, and write_file puts its files below it.
inline const std::filesystem::path& scratch_root() {
    static const std::filesystem::path root = [] {
        auto p = std::filesystem::temp_directory_path() / ("kw-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return root;
}

inline void write_file(const std::string& relative, const uint8_t* data, size_t size) {
    auto p = scratch_root() / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, before the caller opens the file
    // for reading.
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
}

}  // namespace kw::fuzz
