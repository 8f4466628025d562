#include "platform/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "platform/os.h"

namespace kw {

namespace {

// The temporaries being written, for remove_unfinished_write. A signal
// handler may read them at any moment, so they are fixed records claimed
// through a lock-free state: free, being filled in, in progress. Several
// threads may write at once (a screenshot beside a journal).
enum : int { slot_free = 0, slot_filling = 1, slot_writing = 2 };
struct Unfinished {
    std::atomic<int> state{slot_free};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int unfinished_slots = 16;
Unfinished unfinished[unfinished_slots];

// Claims a record for the temporary name in folder; nullptr when all are
// taken (the write goes on, only a signal would then leave it behind).
Unfinished* note_unfinished(int folder, const std::string& name) {
    for (Unfinished& u : unfinished) {
        int expected = slot_free;
        if (!u.state.compare_exchange_strong(expected, slot_filling)) continue;
        u.folder = folder;
        std::memcpy(u.name, name.c_str(), name.size() + 1);
        u.state.store(slot_writing);
        return &u;
    }
    return nullptr;
}

void forget_unfinished(Unfinished* u) {
    if (u) u->state.store(slot_free);
}

bool fail(std::string* reason, int* error_out, int error) {
    if (reason) *reason = write_failure_reason(error);
    if (error_out) *error_out = error;
    return false;
}

std::string random_suffix() {
    unsigned char bytes[8] = {};
    if (!random_bytes(bytes, sizeof bytes)) {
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

// ".NAME.tmp-" and 16 hex digits, the name shortened so that the whole stays
// a legal file name.
std::string temporary_name(const std::string& name) {
    const std::string suffix = ".tmp-" + random_suffix();
    const size_t room = NAME_MAX - 1 - suffix.size();
    std::string temporary(1, '.');
    temporary.append(name, 0, room);
    temporary += suffix;
    return temporary;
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

extern "C" void end_on_signal(int signal_number) {
    remove_unfinished_write();
    _exit(128 + signal_number);
}

}  // namespace

// Reasons are Windows-1252 text ("\xE4" is a-umlaut).
std::string write_failure_reason(int error) {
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
    case ELOOP: return "ein Ordner des Pfads ist ein Verweis";
    default: return std::string("Schreibfehler (") + std::strerror(error) + ")";
    }
}

bool write_file_safely_at(int folder, const std::string& name, const void* data, size_t size, std::string* reason,
                          int* error_out) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return fail(reason, error_out, EISDIR);
    if (name.size() > NAME_MAX) return fail(reason, error_out, ENAMETOOLONG);

    // A folder in the target's place would only fail at the rename, after the
    // whole write: tell it at once. A file there hands on its permissions.
    struct stat old {};
    const bool had_old = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (had_old && S_ISDIR(old.st_mode)) return fail(reason, error_out, EISDIR);
    const bool keep_mode = had_old && S_ISREG(old.st_mode);

    // A new file gets the usual 0666 less the umask; one that replaces a file
    // starts private and takes the old file's permissions before any byte
    // is written.
    std::string temporary;
    int fd = -1;
    Unfinished* noted = nullptr;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporary_name(name);
        noted = note_unfinished(folder, temporary);
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      keep_mode ? 0600 : 0666);
        if (fd < 0) {
            const int error = errno;
            forget_unfinished(noted);
            if (error != EEXIST) return fail(reason, error_out, error);
        }
    }
    if (fd < 0) return fail(reason, error_out, EEXIST);

    int error = 0;
    if (keep_mode) {
        // Only a privileged program may hand a file to another owner; the
        // permissions below still keep others out where they were kept out.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 0777) != 0) error = errno;
    }
    if (error == 0 && (!write_all(fd, static_cast<const unsigned char*>(data), size) || ::fsync(fd) != 0))
        error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        forget_unfinished(noted);
        return fail(reason, error_out, error);
    }
    forget_unfinished(noted);
    ::fsync(folder);  // the rename itself reaches the disk
    return true;
}

bool write_file_safely(const std::string& host_path, const void* data, size_t size, std::string* reason) {
    const size_t slash = host_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail(reason, nullptr, errno);
    const bool ok = write_file_safely_at(dir, name, data, size, reason);
    ::close(dir);
    return ok;
}

void remove_unfinished_write() noexcept {
    for (Unfinished& u : unfinished)
        if (u.state.load() == slot_writing) ::unlinkat(u.folder, u.name, 0);
}

void end_writes_cleanly_on_signals() {
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2}) {
        // nohup's ignored hang-up is kept. A shell starts background programs
        // with SIGINT and SIGQUIT ignored too, but a signal sent on purpose
        // still ends the game, as it always did.
        struct sigaction old {};
        if (signal_number == SIGHUP && ::sigaction(signal_number, nullptr, &old) == 0 &&
            !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = end_on_signal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace kw
