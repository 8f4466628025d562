#include "platform/safe_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace kw {

namespace {

// The temporary file being written, for remove_unfinished_write. A signal
// handler may read it at any moment, so it is a fixed buffer and a flag.
constexpr size_t unfinished_capacity = 4096;
char unfinished_path[unfinished_capacity];
volatile std::sig_atomic_t unfinished = 0;

// Reasons are Windows-1252 text ("\xE4" is a-umlaut).
std::string reason_for(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "kein Platz auf dem Datentr\xE4ger";
    case EACCES:
    case EPERM:
    case EROFS: return "keine Schreibrechte im Ordner";
    case EISDIR: return "an ihrer Stelle steht ein Ordner";
    case ENOENT:
    case ENOTDIR: return "der Ordner fehlt";
    default: return std::string("Schreibfehler (") + std::strerror(error) + ")";
    }
}

bool fail(std::string* reason, int error) {
    if (reason) *reason = reason_for(error);
    return false;
}

std::string random_suffix() {
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: the exclusive create still keeps the write safe.
        const unsigned long mix = static_cast<unsigned long>(getpid()) * 2654435761ul ^
                                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&bytes));
        std::memcpy(bytes, &mix, sizeof bytes < sizeof mix ? sizeof bytes : sizeof mix);
    }
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

bool write_all(int fd, const unsigned char* p, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool write_file_safely(const std::string& host_path, const void* data, size_t size, std::string* reason) {
    const size_t slash = host_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return fail(reason, EISDIR);

    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail(reason, errno);

    // A folder in the target's place would only fail at the rename, after the
    // whole write: tell it at once.
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        ::close(dir);
        return fail(reason, EISDIR);
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = "." + name + ".tmp-" + random_suffix();
        const std::string full = folder + "/" + temporary;
        if (full.size() >= unfinished_capacity) {
            ::close(dir);
            return fail(reason, ENAMETOOLONG);
        }
        std::memcpy(unfinished_path, full.c_str(), full.size() + 1);
        unfinished = 1;
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            unfinished = 0;
            if (errno != EEXIST) {
                const int error = errno;
                ::close(dir);
                return fail(reason, error);
            }
        }
    }
    if (fd < 0) {
        ::close(dir);
        return fail(reason, EEXIST);
    }

    int error = 0;
    if (!write_all(fd, static_cast<const unsigned char*>(data), size) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(dir, temporary.c_str(), 0);
        unfinished = 0;
        ::close(dir);
        return fail(reason, error);
    }
    unfinished = 0;
    ::fsync(dir);  // the rename itself reaches the disk
    ::close(dir);
    return true;
}

void remove_unfinished_write() noexcept {
    if (unfinished) ::unlink(unfinished_path);
}

}  // namespace kw
