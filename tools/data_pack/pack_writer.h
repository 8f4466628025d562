// Writing a pack into a program folder without losing what its user changed.
//
// The writer keeps a manifest beside the pack ("data_pack.manifest": size and
// hash of every file it wrote). A file is written where it is missing, where
// it already holds the new bytes, or where it still holds exactly what the
// writer put there last time; a file changed since then is the user's and is
// kept (unless the writer is told to reset the pack). Files the writer put
// there last time and no longer writes are removed while unchanged, so an
// older pack's frames are not counted as frames of this one.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "data_pack/default_pack.h"

namespace kwpack {

inline constexpr const char* manifest_name = "data_pack.manifest";

enum class PackMode {
    keep_changed,  // a file changed since the last write is kept
    reset,         // every file gets the pack's bytes again
    fresh,         // a new pack of the user's own: every file written, no manifest
};

struct PackReport {
    std::vector<std::string> written;   // files whose bytes were (re)written
    std::vector<std::string> kept;      // changed by their user, left as they are
    std::vector<std::string> removed;   // no longer part of the pack, removed unchanged
    std::vector<std::string> left;      // no longer part of the pack, left since changed
    std::vector<std::string> failures;  // "path: reason"
};

PackReport write_pack(const std::filesystem::path& root, const std::vector<PackFile>& files, PackMode mode);

// The manifest's hash of a file's bytes (64-bit FNV-1a): tells the writer's
// own bytes from any edit of them.
uint64_t pack_hash(const std::string& bytes);

}  // namespace kwpack
