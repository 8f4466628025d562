// Data files under the program folder, addressed with Windows-style paths.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/hash.h"
#include "platform/safe_write.h"
#include "platform/text_encoding.h"
#include "platform/workers.h"

namespace kw {

namespace {

// --- names

std::string folded(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = fold_case_cp1252(c);
    return out;
}

// --- paths

// Splits a data path into its parts, "." dropped and ".." taking back the
// part before it. Answers false for a path that would leave the program
// folder: a leading separator, a drive letter or stream name, a NUL, or a ".."
// with no part left to take back.
bool split_path(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty()) return true;
    if (path[0] == '\\' || path[0] == '/') return false;
    if (path.find(':') != std::string::npos) return false;
    if (path.find('\0') != std::string::npos) return false;
    std::string part;
    auto take = [&]() -> bool {
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!take()) return false;
        } else {
            part += c;
        }
    }
    return take();
}

bool entry_exists_at(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool entry_is_link_at(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The entry of the open folder that the data name means: the name's own
// bytes, its UTF-8 form, else the first (in byte order) whose Windows-1252
// form matches ignoring letter case.
std::optional<std::string> find_entry_at(int folder, const std::string& name) {
    if (entry_exists_at(folder, name)) return name;
    const std::string utf8 = cp1252_to_utf8(name);
    if (utf8 != name && entry_exists_at(folder, utf8)) return utf8;

    // The listing reads a handle of its own, so the caller's keeps its place.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return std::nullopt;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return std::nullopt;
    }
    const std::string want = folded(name);
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(dir)) {
        const std::string candidate = e->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (folded(host_name_as_cp1252(candidate)) != want && folded(candidate) != want) continue;
        if (!best || candidate < *best) best = candidate;
    }
    ::closedir(dir);
    return best;
}

// The same lookup in a folder given by its host path.
std::optional<std::string> find_entry(const std::string& folder, const std::string& name) {
    // A folder that may only be searched still answers exact names.
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const auto found = find_entry_at(fd, name);
    ::close(fd);
    if (!found) return std::nullopt;
    return join(folder, *found);
}

bool is_directory(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> real_path(const std::string& host) {
    char* r = ::realpath(host.c_str(), nullptr);
    if (!r) return std::nullopt;
    std::string out(r);
    std::free(r);
    return out;
}

bool inside(const std::string& top, const std::string& p) {
    if (p == top) return true;
    if (top == "/") return true;
    return p.size() > top.size() && p.compare(0, top.size(), top) == 0 && p[top.size()] == '/';
}

// Walks the folders of parts[0 .. count-1] from the root.
std::optional<std::string> resolve_folders(const std::string& root, const std::vector<std::string>& parts,
                                           size_t count) {
    std::string at = root;
    for (size_t i = 0; i < count; ++i) {
        auto next = find_entry(at, parts[i]);
        if (!next || !is_directory(*next)) return std::nullopt;
        at = *next;
    }
    return at;
}

// The host path of an existing entry with every link followed, when it lies
// inside the program folder.
std::optional<std::string> resolve_inside(const std::string& root, const std::string& path) {
    std::vector<std::string> parts;
    if (!split_path(path, parts)) return std::nullopt;
    std::optional<std::string> host;
    if (parts.empty()) {
        host = root;
    } else {
        auto folder = resolve_folders(root, parts, parts.size() - 1);
        if (!folder) return std::nullopt;
        host = find_entry(*folder, parts.back());
    }
    if (!host) return std::nullopt;
    const auto top = real_path(root);
    const auto real = real_path(*host);
    if (!top || !real || !inside(*top, *real)) return std::nullopt;
    return real;
}

// --- writing through folder handles

// A handle that closes itself.
struct Folder {
    int fd = -1;
    explicit Folder(int f) : fd(f) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd >= 0) ::close(fd);
    }
};

bool folder_error(std::string* reason, int* error, int e) {
    if (reason) *reason = write_failure_reason(e);
    *error = e;
    return false;
}

// Writes the data path's file below the folder top (a host path the program
// trusts, links and all). Every folder of the path is opened through the
// handle of the one before without following a link, so that nothing swapped
// in meanwhile can lead the write elsewhere; with make_folders, missing ones
// are made (private to the user). An existing file of the name in any letter
// case is the one replaced.
bool write_below(const std::string& top, const std::vector<std::string>& parts, bool make_folders,
                 const void* data, size_t size, std::string* reason, int* error) {
    Folder at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.fd < 0) return folder_error(reason, error, errno);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto name = find_entry_at(at.fd, parts[i]);
        if (!name && make_folders && ::mkdirat(at.fd, parts[i].c_str(), 0700) == 0) name = parts[i];
        if (!name) return folder_error(reason, error, ENOENT);
        const int next = ::openat(at.fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return folder_error(reason, error, errno == ENOTDIR && entry_is_link_at(at.fd, *name) ? ELOOP : errno);
        ::close(at.fd);
        at.fd = next;
    }
    const std::string name = find_entry_at(at.fd, parts.back()).value_or(parts.back());
    return write_file_safely_at(at.fd, name, data, size, reason, error);
}

// Makes the host folder and those above it that are missing, as a user's data
// folder is made on first use (0700).
void make_host_folders(const std::string& host) {
    for (size_t slash = host.find('/', 1);; slash = host.find('/', slash + 1)) {
        ::mkdir(host.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

}  // namespace

char fold_case_cp1252(char c) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
    // Š Œ Ž
    if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<char>(b + 0x10);
    if (b == 0x9F) return static_cast<char>(0xFF);  // Ÿ
    // À .. Þ except the multiplication sign
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
    return c;
}

std::string host_name_as_cp1252(const std::string& name) {
    if (auto converted = utf8_to_cp1252(name)) return *converted;
    return name;
}

// --- FileReader

int32_t FileReader::read_int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4 && position_ < bytes_.size(); ++i, ++position_)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[position_])) << (8 * i);
    return static_cast<int32_t>(v);
}

std::string FileReader::read_line() {
    const size_t size = bytes_.size();
    size_t end = position_;
    while (end < size && bytes_[end] != '\n' && bytes_[end] != '\r' && bytes_[end] != '\0') ++end;
    std::string line = bytes_.substr(std::min(position_, size), end - std::min(position_, size));
    if (end < size) {
        // A CR takes a following LF into its line end.
        if (bytes_[end] == '\r' && end + 1 < size && bytes_[end + 1] == '\n') ++end;
        ++end;
    }
    position_ = std::max(position_, end);
    return line;
}

void FileReader::seek_file(int64_t offset) {
    position_ = offset <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(offset, file_length()));
}

// --- FileSystem

std::optional<std::string> FileSystem::resolve(const std::string& path) const {
    if (!user_.empty())
        if (auto mine = resolve_inside(user_, path)) return mine;
    return resolve_inside(root_, path);
}

bool FileSystem::write_file(const std::string& path, const void* data, size_t size, std::string* reason,
                            bool* in_user_folder) const {
    if (in_user_folder) *in_user_folder = false;
    std::vector<std::string> parts;
    const bool names_folder = !path.empty() && (path.back() == '\\' || path.back() == '/');
    if (!split_path(path, parts) || parts.empty() || names_folder) {
        if (reason) *reason = write_failure_reason(ENOENT);
        return false;
    }
    const auto to_user_folder = [&]() {
        if (in_user_folder) *in_user_folder = true;
        make_host_folders(user_);
        int error = 0;
        return write_below(user_, parts, true, data, size, reason, &error);
    };
    // What is written is what is read back: a file the user folder holds is
    // replaced there.
    if (!user_.empty() && resolve_inside(user_, path)) return to_user_folder();
    int error = 0;
    if (write_below(root_, parts, false, data, size, reason, &error)) return true;
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    if (user_.empty() || !refused) return false;
    return to_user_folder();
}

std::optional<std::string> FileSystem::resolve_for_writing(const std::string& path) const {
    std::vector<std::string> parts;
    if (!split_path(path, parts) || parts.empty()) return std::nullopt;
    const char last = path.back();
    if (last == '\\' || last == '/') return std::nullopt;
    auto folder = resolve_folders(root_, parts, parts.size() - 1);
    if (!folder) return std::nullopt;
    const auto top = real_path(root_);
    const auto real_folder = real_path(*folder);
    if (!top || !real_folder || !inside(*top, *real_folder)) return std::nullopt;
    // The name itself is kept as found (or as given): whatever stands there is
    // replaced, never followed.
    if (auto existing = find_entry(*folder, parts.back())) return existing;
    return join(*folder, parts.back());
}

namespace {

// Up to count bytes from offset into dst: how many there were, or -1 on an
// error.
int64_t read_at(int fd, char* dst, size_t offset, size_t count) {
    size_t have = 0;
    while (have < count) {
        const ssize_t n = ::pread(fd, dst + have, count - have, static_cast<off_t>(offset + have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(have);
}

// Whole-file reads into a FileBlock of this size and more go in parts on
// the worker threads, each part written into fresh memory by its own thread.
constexpr size_t read_part_bytes = size_t{4} << 20;

// Where a whole-file read puts its bytes: room(total, kept) gives space for
// total bytes with the first `kept` of those already read unchanged.
struct StringSink {
    static constexpr bool parallel = false;
    std::string& bytes;
    char* room(size_t total, size_t) {
        if (bytes.size() < total) bytes.resize(total);
        return bytes.data();
    }
    void finish(size_t size) { bytes.resize(size); }
};

struct BlockSink {
    static constexpr bool parallel = true;
    FileBlock& block;
    char* room(size_t total, size_t kept) {
        if (block.memory.size() < total) {
            // Doubling, so that a file growing while it is read is copied a
            // bounded number of times.
            PageMemory bigger(std::max(total, 2 * block.memory.size()));
            if (kept != 0) std::memcpy(bigger.data(), block.memory.data(), kept);
            block.memory = std::move(bigger);
        }
        block.memory.written();
        return static_cast<char*>(block.memory.data());
    }
    void finish(size_t size) { block.size = size; }
};

}  // namespace

template <class Sink>
bool FileSystem::read(const std::string& path, size_t max_bytes, bool cut, Sink& sink) const {
    const auto host = resolve(path);
    if (!host) return false;
    // Non-blocking, so that a FIFO or device standing in a file's place
    // cannot hold the open; it is then turned away by its type.
    const int fd = ::open(host->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    size_t have = 0;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    if (ok && !cut && static_cast<uint64_t>(st.st_size) > max_bytes) ok = false;
    if (ok) {
        // The size is a hint: the bytes that are there count, up to the limit.
        const size_t want = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), max_bytes);
        char* const bytes = sink.room(want, 0);
        // A big file in parts read at the same time, each into its own place.
        const int32_t parts =
            Sink::parallel
                ? static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(worker_threads()), want / read_part_bytes))
                : 1;
        std::vector<int64_t> got(static_cast<size_t>(std::max(parts, 1)));
        const auto part = [&](int32_t k) { return want / static_cast<size_t>(got.size()) * static_cast<size_t>(k); };
        const auto part_end = [&](int32_t k) { return k + 1 == static_cast<int32_t>(got.size()) ? want : part(k + 1); };
        run_tasks(static_cast<int32_t>(got.size()), [&](int32_t k) {
            got[static_cast<size_t>(k)] = read_at(fd, bytes + part(k), part(k), part_end(k) - part(k));
        });
        // The bytes count as far as every part before was read whole, as one
        // read from the start would stop at a file's (new) end.
        for (int32_t k = 0; k < static_cast<int32_t>(got.size()); ++k) {
            const int64_t n = got[static_cast<size_t>(k)];
            if (n < 0) ok = false;
            if (n < 0) break;
            have += static_cast<size_t>(n);
            if (static_cast<size_t>(n) < part_end(k) - part(k)) break;
        }
        // A file that grew since fstat is read on, in pieces, up to the limit.
        if (ok && !cut && have == want) {
            char piece[1 << 16];
            for (;;) {
                const int64_t n = read_at(fd, piece, have, sizeof piece);
                if (n < 0) ok = false;
                if (n <= 0) break;
                if (have + static_cast<size_t>(n) > max_bytes) {
                    ok = false;
                    break;
                }
                std::memcpy(sink.room(have + static_cast<size_t>(n), have) + have, piece, static_cast<size_t>(n));
                have += static_cast<size_t>(n);
            }
        }
    }
    ::close(fd);
    if (ok) sink.finish(have);
    return ok;
}

void FileSystem::count_read(const std::string& path, std::string_view bytes) const {
    reads_digest_.fetch_add(hash64(bytes, hash64(path)), std::memory_order_relaxed);
    if (notes_ != nullptr) notes_->push_back({path, bytes.size(), hash64(bytes)});
}

std::optional<std::string> FileSystem::read(const std::string& path, size_t max_bytes, bool cut) const {
    std::string bytes;
    StringSink sink{bytes};
    if (!read(path, max_bytes, cut, sink)) return std::nullopt;
    count_read(path, bytes);
    return bytes;
}

std::optional<FileBlock> FileSystem::read_file_block(const std::string& path, size_t max_bytes) const {
    FileBlock block;
    BlockSink sink{block};
    if (!read(path, max_bytes, false, sink)) return std::nullopt;
    count_read(path, block.bytes());
    return block;
}

std::optional<std::string> FileSystem::read_file(const std::string& path, size_t max_bytes) const {
    return read(path, max_bytes, false);
}

std::optional<std::string> FileSystem::read_file_start(const std::string& path, size_t count) const {
    return read(path, count, true);
}

std::optional<FileReader> FileSystem::open_file_read(const std::string& path, size_t max_bytes) const {
    auto bytes = read_file(path, max_bytes);
    if (!bytes) return std::nullopt;
    return FileReader(std::move(*bytes));
}

namespace {

// The matching regular files of one top folder's folder, added to names.
void list_below(const std::string& root, const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names) {
    const auto host = resolve_inside(root, folder);
    const auto top = real_path(root);
    if (!host || !top) return;
    DIR* dir = ::opendir(host->c_str());
    if (!dir) return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link counts as the file it leads to, when that is inside.
            const auto real = real_path(join(*host, name));
            if (!real || !inside(*top, *real) || ::stat(real->c_str(), &st) != 0) continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const std::string shown = host_name_as_cp1252(name);
        if (wildcard_match(pattern, shown)) names.push_back(shown);
    }
    ::closedir(dir);
}

}  // namespace

std::vector<std::string> FileSystem::list_directory(const std::string& folder, const std::string& pattern) const {
    std::vector<std::string> names;
    if (!user_.empty()) list_below(user_, folder, pattern, names);
    list_below(root_, folder, pattern, names);
    // The host gives no order; byte order keeps runs reproducible. A name in
    // both folders is listed once (it reads as the user folder's file).
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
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
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || fold_case_cp1252(pattern[p]) == fold_case_cp1252(name[n]))) {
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

std::string user_data_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') return join(data_home, "kachelwerk");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return join(join(home, ".local/share"), "kachelwerk");
    return {};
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
