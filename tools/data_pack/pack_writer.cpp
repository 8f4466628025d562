/*
 * Compares the files of a new pack with what stands on disk and with the manifest of the last
 * write, and from that writes a file, passes over it or keeps it. write_pack reads the old
 * manifest into one map and builds the next one in a second map as it goes. After the new files it
 * walks the old entries that have dropped out of the pack. The manifest goes out last, once the
 * outcome for the files is known.
 */
#include "data_pack/pack_writer.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/safe_write.h"

namespace kwpack {

namespace fs = std::filesystem;

namespace {

struct Written {
    uint64_t size = 0;
    uint64_t hash = 0;
    bool operator==(const Written&) const = default;
};
using Manifest = std::map<std::string, Written>;

Written written_of(const std::string& bytes) { return {bytes.size(), pack_hash(bytes)}; }

// A manifest path names a file inside the pack folder: relative, no empty,
// "." or ".." part. A manifest that says otherwise was not written here.
bool inside_pack(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the length of the path, and finds an empty part.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Lines "<hash in hex> <size> <path>"; anything else is passed over, so a
// damaged manifest only makes the writer keep more files.
Manifest read_manifest(const fs::path& root) {
    Manifest m;
    std::ifstream in(root / manifest_name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string hash, size;
        if (!(fields >> hash >> size)) continue;
        std::string path;
        // The path is the rest of the line, so names with spaces stay whole.
        std::getline(fields >> std::ws, path);
        Written w;
        try {
            size_t used = 0;
            // stoull throws on text without digits and on overflow, but stops quietly at the first
            // odd character; used then falls short of the length, so a size of "12x" is turned
            // down.
            w.hash = std::stoull(hash, &used, 16);
            if (used != hash.size() || hash.size() != 16) continue;
            w.size = std::stoull(size, &used, 10);
            if (used != size.size()) continue;
        } catch (const std::exception&) {
            continue;
        }
        if (inside_pack(path)) m[path] = w;
    }
    return m;
}

std::string manifest_text(const Manifest& m) {
    std::string out = "# Files the data pack tool wrote here: hash, size, path. A file that no longer\n"
                      "# matches its line was changed by hand and is kept by the next build.\n";
    for (const auto& [path, w] : m) {
        // Needs at most 39 bytes: 16 hex digits, a space, up to 20 decimal digits, a space and the
        // closing zero. The zero padding matters, as read_manifest takes only hashes of 16
        // characters.
        char head[48];
        std::snprintf(head, sizeof head, "%016llx %llu ", static_cast<unsigned long long>(w.hash),
                      static_cast<unsigned long long>(w.size));
        out += head + path + "\n";
    }
    return out;
}

// What stands at the path: nothing, a regular file's bytes, or something
// else (a folder, a link, a file too large to be one of ours).
struct OnDisk {
    bool exists = false;
    std::optional<std::string> bytes;
};

OnDisk on_disk(const fs::path& p, uint64_t largest) {
    std::error_code ec;
    // Looks at a link itself instead of its target, so even a link to a regular file comes back
    // without bytes and is not taken for the writer's own.
    const fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::exists(st)) return {};
    if (!fs::is_regular_file(st)) return {true, std::nullopt};
    const auto size = fs::file_size(p, ec);
    if (ec || size > largest) return {true, std::nullopt};
    std::ifstream in(p, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return {true, std::nullopt};
    return {true, std::move(bytes)};
}

bool ours(const Manifest& m, const std::string& path, const OnDisk& disk) {
    const auto it = m.find(path);
    return it != m.end() && disk.bytes && it->second == written_of(*disk.bytes);
}

}  // namespace

uint64_t pack_hash(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    // Unsigned, so bytes from 128 up are not sign-extended into the high bits of the hash.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

PackReport write_pack(const fs::path& root, const std::vector<PackFile>& files, PackMode mode) {
    PackReport report;
    const Manifest before = mode == PackMode::fresh ? Manifest{} : read_manifest(root);
    Manifest after;
    std::set<std::string> in_pack;
    uint64_t largest = 0;
    // A file above this size can neither equal a new file nor match a manifest line, so on_disk
    // need not read it.
    for (const PackFile& f : files) largest = std::max<uint64_t>(largest, f.bytes.size());
    for (const auto& [path, w] : before) largest = std::max(largest, w.size);

    for (const PackFile& f : files) {
        in_pack.insert(f.path);
        const fs::path host = root / f.path;
        const OnDisk disk = on_disk(host, largest);
        // Equal bytes are recorded without a write, which also brings a file that had no manifest
        // line under the manifest.
        if (disk.bytes && *disk.bytes == f.bytes) {
            after[f.path] = written_of(f.bytes);
            continue;
        }
        if (disk.exists && mode == PackMode::keep_changed && !ours(before, f.path, disk)) {
            report.kept.push_back(f.path);
            // Still what was written last: should the user undo the change,
            // the next build updates the file again.
            if (auto it = before.find(f.path); it != before.end()) after[f.path] = it->second;
            continue;
        }
        std::error_code ec;
        fs::create_directories(host.parent_path(), ec);
        std::string reason;
        if (!kw::write_file_safely(host.string(), f.bytes.data(), f.bytes.size(), &reason)) {
            // A failed create_directories is not reported on its own; if the write then fails too,
            // its message is the one shown.
            report.failures.push_back(f.path + ": " + (ec ? ec.message() : reason));
            if (auto it = before.find(f.path); it != before.end()) after[f.path] = it->second;
            continue;
        }
        report.written.push_back(f.path);
        after[f.path] = written_of(f.bytes);
    }

    for (const auto& [path, w] : before) {
        if (in_pack.count(path)) continue;
        const fs::path host = root / path;
        const OnDisk disk = on_disk(host, w.size);
        if (!disk.exists) continue;
        std::error_code ec;
        // No mode is asked here: even a reset leaves a changed file that has dropped out of the
        // pack. A removal that fails also ends up in left, and the entry stays for the next build
        // to try again.
        if (ours(before, path, disk) && fs::remove(host, ec)) {
            report.removed.push_back(path);
            continue;
        }
        report.left.push_back(path);
        after[path] = w;
    }

    if (mode == PackMode::fresh) return report;
    const std::string text = manifest_text(after);
    std::string reason;
    if (!kw::write_file_safely((root / manifest_name).string(), text.data(), text.size(), &reason))
        report.failures.push_back(std::string(manifest_name) + ": " + reason);
    return report;
}

}  // namespace kwpack
