// Access to the program folder's data files, and to the user's own folder.
//
// Paths are written the way the data names them ("Objekte\Data.dat"): text in
// Windows-1252, relative to the program folder, with backslashes (or slashes)
// as separators. Each part of a path is looked up in its folder as those bytes,
// then as their UTF-8 form (the way a Linux disk stores "Läufer"), then
// ignoring letter case over every Windows-1252 letter (a/A .. z/Z, ä/Ä, é/É,
// š/Š, ÿ/Ÿ, ...); an exact spelling wins over a folded one. A ".." part steps
// back one folder as long as it stays inside the program folder. A path that
// would leave it (absolute, a drive letter, ".." above the top, a symbolic
// link that leads outside) is refused as if the file did not exist, and so is
// anything that is not a regular file (a folder, a FIFO, a device). Opening
// never blocks.
//
// A file is read into memory in one piece when it is opened; every read after
// that works on those bytes, so a file that changes meanwhile cannot confuse
// its reader.
//
// The user folder, when there is one, lies over the program folder: a data
// path is read from it first, so a map or a whole pack placed there is used
// before the installed one, and the same rules keep every path inside it.
// What the programs write goes to the program folder while it takes writes,
// else to the user folder, which is made on demand; nothing is written to
// the program folder's files once the user folder holds a file of the name.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_memory.h"

namespace kw {

// Largest data file read whole; a longer one is refused like a missing one.
inline constexpr size_t max_data_file_bytes = size_t{256} << 20;

class FileReader {
public:
    FileReader() = default;
    explicit FileReader(std::string bytes) : bytes_(std::move(bytes)) {}
    // The next 4 bytes as a little-endian int32; a short read gives the bytes
    // present in the low positions and zeros above them.
    int32_t read_int32();
    // Text up to the next CR, LF, CR LF, NUL or end of file, without the end.
    // Empty at the end of the file.
    std::string read_line();
    int64_t file_length() const { return static_cast<int64_t>(bytes_.size()); }
    void seek_file(int64_t offset);
    bool at_end() const { return position_ >= bytes_.size(); }
    // The whole file and the read position, for readers that parse in place.
    const std::string& bytes() const { return bytes_; }
    size_t position() const { return position_; }

private:
    std::string bytes_;
    size_t position_ = 0;
};

// A whole file in one block of memory that is written only by the read: for
// the largest files (a map of sixteen million cells), where a zero-filled
// buffer would cost as much again as the read.
struct FileBlock {
    PageMemory memory;
    size_t size = 0;
    std::string_view bytes() const { return {static_cast<const char*>(memory.data()), size}; }
};

// A data file as one read found it: its data path, and the count and a
// digest of the bytes that read took.
struct FileReadNote {
    std::string path;
    uint64_t size = 0;
    uint64_t digest = 0;
    bool operator==(const FileReadNote&) const = default;
};

class FileSystem {
public:
    explicit FileSystem(std::string root, std::string user_folder = {})
        : root_(std::move(root)), user_(std::move(user_folder)) {}
    const std::string& root() const { return root_; }
    // The user folder (a host path; empty for none). It need not exist yet.
    const std::string& user_folder() const { return user_; }
    void set_user_folder(std::string host_folder) { user_ = std::move(host_folder); }
    // The host path for a data path, or nothing when it is refused or missing:
    // the user folder's file when it has one, else the program folder's.
    std::optional<std::string> resolve(const std::string& path) const;
    // Writes a whole file at a data path ("Maps\TestMap.map") safely (see
    // platform/safe_write.h), with every folder of the path opened without
    // following links. It goes to the user folder when that already holds the
    // file, or when the program folder refuses writes (no rights, read-only);
    // in_user_folder (when given) tells which. On failure answers false with
    // a German reason, as write_file_safely gives it.
    bool write_file(const std::string& path, const void* data, size_t size, std::string* reason = nullptr,
                    bool* in_user_folder = nullptr) const;
    // The host path under which a new file of that name would be written
    // (folders resolved as for reading; an existing file of that name in any
    // letter case is the one replaced), or nothing when refused. The file
    // itself is never followed: it is replaced, whatever stands there.
    std::optional<std::string> resolve_for_writing(const std::string& path) const;
    // The whole regular file, or nothing when it is refused, missing, not a
    // regular file or longer than max_bytes.
    std::optional<std::string> read_file(const std::string& path, size_t max_bytes = max_data_file_bytes) const;
    // Only the first count bytes, for files whose later bytes are ignored.
    std::optional<std::string> read_file_start(const std::string& path, size_t count) const;
    std::optional<FileReader> open_file_read(const std::string& path, size_t max_bytes = max_data_file_bytes) const;
    // The whole regular file as read_file reads it, in a FileBlock.
    std::optional<FileBlock> read_file_block(const std::string& path, size_t max_bytes) const;
    // Names of the regular files in folder whose names match pattern ('*' and
    // '?' wildcards, letter case ignored as for paths), from the user folder's
    // and the program folder's folder together; sub-folders and links
    // leading outside are left out. Names come as Windows-1252 text where the
    // disk's UTF-8 allows, in byte order. Empty when the folder is missing.
    std::vector<std::string> list_directory(const std::string& folder, const std::string& pattern) const;
    // A digest of every file read so far, each by its path and bytes, in
    // any order: what the data a session started from were. Two folders
    // give the same digest when the same paths read the same bytes.
    uint64_t reads_digest() const { return reads_digest_.load(std::memory_order_relaxed); }
    // While notes is set, every read that succeeds adds a note of what it
    // read, in the order of the reads (what a journal says the session read).
    void note_reads(std::vector<FileReadNote>* notes) const { notes_ = notes; }

private:
    void count_read(const std::string& path, std::string_view bytes) const;
    std::optional<std::string> read(const std::string& path, size_t max_bytes, bool cut) const;
    template <class Sink>
    bool read(const std::string& path, size_t max_bytes, bool cut, Sink& sink) const;
    std::string root_;
    std::string user_;
    mutable std::atomic<uint64_t> reads_digest_{0};
    mutable std::vector<FileReadNote>* notes_ = nullptr;
};

// The folder that holds the running program ("." when it cannot be told).
std::string executable_folder();

// The user's folder for what the programs write: "kachelwerk" in
// $XDG_DATA_HOME, or in ~/.local/share when that is unset (or not an
// absolute path); empty when neither tells a folder.
std::string user_data_folder();

// Windows-1252 letter case: the lower-case form of one byte.
char fold_case_cp1252(char c);
// The Windows-1252 form of a host file name: its UTF-8 decoded where every
// character has a Windows-1252 byte, else the bytes as they are.
std::string host_name_as_cp1252(const std::string& name);
// Pattern match with '*' and '?', ignoring Windows-1252 letter case.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace kw
