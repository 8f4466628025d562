// Writing a whole file so that a crash, a signal or a full disk never leaves a
// damaged file where a good one was.
//
// The bytes go to a fresh temporary file, created exclusively under an
// unpredictable name in the target's folder (never through an existing name
// or link), are flushed to the disk and then renamed over the target in one
// step. The target itself is never opened: a link standing where the target
// is gets replaced, not followed. On every failure the temporary file is
// removed and the old target is left as it was.
#pragma once
#include <cstddef>
#include <string>

namespace kw {

// host_path: a host file path (already resolved inside the program folder).
// On failure answers false and, when reason is given, a short German reason
// ("kein Platz auf dem Datenträger", ...), in Windows-1252 like every text the
// engine shows.
bool write_file_safely(const std::string& host_path, const void* data, size_t size, std::string* reason = nullptr);

// Removes the temporary file of a write in progress, if any. Safe to call from
// a signal handler (it only calls unlink), so a program ended by a signal in
// the middle of a write leaves nothing behind.
void remove_unfinished_write() noexcept;

}  // namespace kw
