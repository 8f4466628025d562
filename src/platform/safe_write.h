// Writing a whole file so that a crash, a signal or a full disk never leaves a
// damaged file where a good one was.
//
// The bytes go to a fresh temporary file, created exclusively under an
// unpredictable name in the target's folder (never through an existing name
// or link), are flushed to the disk and then renamed over the target in one
// step. Everything happens through one handle of the target's folder, opened
// once: a folder swapped for a link meanwhile cannot redirect the write. The
// target itself is never opened: a link standing where the target is gets
// replaced, not followed. The new file keeps the old one's permissions (and,
// where the program may, its owner). On every failure the temporary file is
// removed and the old target is left as it was.
//
// Writes inside the program folder go through FileSystem::write_file, which
// opens every folder of the path without following links; the forms here are
// for a folder already open, or a host path the user named.
#pragma once
#include <cstddef>
#include <string>

namespace kw {

// folder: an open directory handle; name: a plain file name in it (no '/').
// On failure answers false and, when reason is given, a short German reason
// ("kein Platz auf dem Datenträger", ...), in Windows-1252 like every text the
// engine shows; error (when given) gets the system's error number.
bool write_file_safely_at(int folder, const std::string& name, const void* data, size_t size,
                          std::string* reason = nullptr, int* error = nullptr);

// host_path: a host file path the user chose (a runner's output file). Its
// folder is opened once, following links, and the write goes through it.
bool write_file_safely(const std::string& host_path, const void* data, size_t size, std::string* reason = nullptr);

// The German reason for a system error number, as the writers give it.
std::string write_failure_reason(int error);

// Removes the temporary files of the writes in progress, if any. Safe to call
// from a signal handler (it only calls unlinkat), so a program ended by a
// signal in the middle of a write leaves nothing behind.
void remove_unfinished_write() noexcept;

// Makes every signal that ends a program by default and can be caught
// (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2) remove the
// unfinished writes' temporaries and end the program with 128 + the signal's
// number. A hang-up the program was started with ignored (nohup) stays
// ignored.
void end_writes_cleanly_on_signals();

}  // namespace kw
