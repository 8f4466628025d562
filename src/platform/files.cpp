// Data files under the program folder, addressed with Windows-style paths.
#include "platform/files.h"

#include <climits>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kw {
namespace fs = std::filesystem;

namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// Splits a data path into its parts. Empty parts (doubled or trailing
// separators) and "." are dropped. Answers false for a path that would leave
// the program folder: a leading separator, a drive letter, or "..".
bool split_path(const std::string& path, std::vector<std::string>& parts, bool& ends_with_separator) {
    parts.clear();
    ends_with_separator = false;
    if (path.empty()) return true;
    if (path[0] == '\\' || path[0] == '/') return false;
    // "C:" or any other colon: a drive or an alternate stream, never a plain name here.
    if (path.find(':') != std::string::npos) return false;
    if (path.find('\0') != std::string::npos) return false;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (part == "..") return false;
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    ends_with_separator = (path.back() == '\\' || path.back() == '/');
    return true;
}

// The entry of folder named like name: the exact name if it exists, else the
// first (in byte order) whose name matches ignoring the case of a..z.
std::optional<fs::path> find_entry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::path exact = folder / name;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<std::string> best;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string candidate = it->path().filename().string();
        if (same_ignoring_case(candidate, name) && (!best || candidate < *best)) best = candidate;
    }
    if (!best) return std::nullopt;
    return folder / *best;
}

std::optional<fs::path> resolve_folders(const fs::path& root, const std::vector<std::string>& parts, size_t count) {
    fs::path at = root;
    for (size_t i = 0; i < count; ++i) {
        auto next = find_entry(at, parts[i]);
        if (!next) return std::nullopt;
        std::error_code ec;
        if (!fs::is_directory(*next, ec)) return std::nullopt;
        at = *next;
    }
    return at;
}

}  // namespace

// --- FileReader

int32_t FileReader::read_int32() {
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (file_) std::fread(bytes, 1, 4, file_.get());
    uint32_t v = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(v);
}

std::string FileReader::read_line() {
    std::string line;
    if (!file_) return line;
    std::FILE* f = file_.get();
    for (;;) {
        int c = std::getc(f);
        if (c == EOF || c == '\n' || c == '\0') break;
        if (c == '\r') {
            int next = std::getc(f);
            if (next != '\n' && next != EOF) std::ungetc(next, f);
            break;
        }
        line += static_cast<char>(c);
    }
    return line;
}

int64_t FileReader::file_length() {
    if (!file_) return 0;
    std::FILE* f = file_.get();
    off_t here = ftello(f);
    if (fseeko(f, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(f);
    fseeko(f, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

void FileReader::seek_file(int64_t offset) {
    if (!file_) return;
    fseeko(file_.get(), static_cast<off_t>(std::max<int64_t>(offset, 0)), SEEK_SET);
}

bool FileReader::at_end() {
    if (!file_) return true;
    int c = std::getc(file_.get());
    if (c == EOF) return true;
    std::ungetc(c, file_.get());
    return false;
}

// --- FileSystem

std::optional<std::string> FileSystem::resolve(const std::string& path) const {
    std::vector<std::string> parts;
    bool trailing = false;
    if (!split_path(path, parts, trailing)) return std::nullopt;
    auto folder = resolve_folders(root_, parts, parts.empty() ? 0 : parts.size() - 1);
    if (!folder) return std::nullopt;
    if (parts.empty()) return folder->string();
    auto last = find_entry(*folder, parts.back());
    if (!last) return std::nullopt;
    return last->string();
}

std::optional<std::string> FileSystem::resolve_for_writing(const std::string& path) const {
    std::vector<std::string> parts;
    bool trailing = false;
    if (!split_path(path, parts, trailing) || parts.empty() || trailing) return std::nullopt;
    auto folder = resolve_folders(root_, parts, parts.size() - 1);
    if (!folder) return std::nullopt;
    if (auto existing = find_entry(*folder, parts.back())) return existing->string();
    return (*folder / parts.back()).string();
}

std::optional<FileReader> FileSystem::open_file_read(const std::string& path) const {
    auto host = resolve(path);
    if (!host) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*host, ec)) return std::nullopt;
    std::FILE* f = std::fopen(host->c_str(), "rb");
    if (!f) return std::nullopt;
    return FileReader(f);
}

std::vector<std::string> FileSystem::list_directory(const std::string& folder, const std::string& pattern) const {
    std::vector<std::string> names;
    auto host = resolve(folder);
    if (!host) return names;
    std::error_code ec;
    if (!fs::is_directory(*host, ec)) return names;
    fs::directory_iterator it(*host, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string name = it->path().filename().string();
        if (wildcard_match(pattern, name)) names.push_back(name);
    }
    // The host gives no order; byte order keeps runs reproducible.
    std::sort(names.begin(), names.end());
    return names;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    // Iterative match with backtracking to the last '*': linear memory, no
    // recursion, quadratic at worst.
    size_t p = 0, n = 0;
    size_t star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string executable_folder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace kw
