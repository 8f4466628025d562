// The journal: every value a session took from the platform, in the order it
// took them, and a digest of the game state after every frame.
//
// A frame's result is a function of the state and of what it read at the
// Backend seam (input snapshots, every clock reading, focus, the screen
// facts), so these values replay the session exactly, whatever the thread
// count or the caches.
//
// The file (integers little-endian; varints LEB128, signed ones zigzag):
//   "KWJN", version (u32)
//   chunk: the header (thread count, the data files start-up read, the
//          state digest after start-up)
//   chunk: the values start-up read
//   chunk, chunk, ...: whole frames, one chunk about every second
// A chunk is its payload's length (u32), its CRC-32 and the payload. A file
// that ends inside a frame chunk is a journal cut short (the program ended
// while writing): the frames before it still replay.
//
// The values are packed against the one before them: a clock reading is its
// step from the last reading (a run of equal readings takes one byte), a
// mouse or keyboard snapshot only what changed, a frame's digest only the
// parts that changed. The default scene takes about ten bytes a frame.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kw {

inline constexpr uint32_t journal_version = 1;
// A frame's state digest: one 32-bit digest for each part of the state, so
// that a replay can say which part went another way (the frame names them).
inline constexpr size_t journal_digest_parts = 5;
using FrameDigest = std::array<uint32_t, journal_digest_parts>;

// Limits that keep a damaged or hostile journal's cost bounded.
inline constexpr size_t max_journal_bytes = size_t{256} << 20;
inline constexpr size_t max_journal_chunk = size_t{16} << 20;
inline constexpr size_t max_journal_note = 4096;
inline constexpr size_t max_journal_load = size_t{8} << 20;
inline constexpr size_t max_journal_path = 4096;

// The screen facts start-up checks, each answered yes or no by the platform.
enum class PlatformFact : uint8_t { screen_system, mouse, keyboard, screen, window, windowed_screen };
inline constexpr uint8_t platform_fact_count = 6;

struct JournalHeader {
    uint32_t threads = 0;  // for information: a replay does not depend on it
    std::vector<FileReadNote> data_files;
    FrameDigest start_digest{};
    bool operator==(const JournalHeader&) const = default;
};

struct JournalEvent {
    enum class Kind : uint8_t { clock, mouse, keys, active, dpi, timer_period, fact, note, load, frame_end };
    Kind kind = Kind::clock;
    uint32_t value = 0;  // clock reading, dpi, timer period, yes/no of active and fact
    PlatformFact fact = PlatformFact::screen_system;
    MouseSnapshot mouse;
    KeyboardSnapshot keys;
    std::string bytes;  // a note's text, a loaded file's bytes
    FrameDigest digest{};
};
const char* journal_event_name(JournalEvent::Kind kind);

// Makes a journal's bytes. Start-up's values come first; begin_frames, once
// the header is known, makes the file's head, and frames follow. Frames are
// gathered until cut_chunk takes them; the chunks cut are also kept for a
// copy of the whole session, up to keep_cap bytes.
class JournalWriter {
public:
    explicit JournalWriter(size_t keep_cap = size_t{64} << 20) : keep_cap_(keep_cap) {}

    void clock(uint32_t reading);
    void mouse(const MouseSnapshot& m);
    void keys(const KeyboardSnapshot& k);
    void active(bool yes);
    void dpi(int32_t dpi);
    void timer_period(uint32_t period);
    void fact(PlatformFact fact, bool yes);
    void note(std::string_view text);
    void load(std::string_view bytes);
    void frame_end(const FrameDigest& digest);

    void begin_frames(const JournalHeader& header);
    bool frames_begun() const { return !head_.empty(); }
    // Version, header and start-up's values: the file's first bytes.
    const std::string& head() const { return head_; }
    // The whole frames made since the last cut, as one chunk (empty when
    // there are none).
    std::string cut_chunk();
    // The session so far as a journal file, or empty when it grew past
    // keep_cap (then kept_whole() is false) or frames have not begun.
    std::string session() const;
    bool kept_whole() const { return kept_whole_; }
    size_t keep_cap() const { return keep_cap_; }
    int64_t frames() const { return frames_; }
    uint32_t last_clock() const { return last_clock_; }
    // Bytes written so far, head included.
    uint64_t total_bytes() const { return head_.size() + cut_bytes_ + events_.size(); }
    size_t uncut_bytes() const { return events_.size(); }

private:
    void end_clock_run();

    std::string events_;
    size_t whole_frames_ = 0;  // events_ up to here are whole frames
    uint32_t last_clock_ = 0;
    uint32_t clock_run_ = 0;  // readings equal to last_clock_ not yet written
    MouseSnapshot last_mouse_;
    KeyboardSnapshot last_keys_;
    FrameDigest last_digest_{};
    std::string head_;
    std::string kept_;
    uint64_t cut_bytes_ = 0;
    bool kept_whole_ = true;
    size_t keep_cap_;
    int64_t frames_ = 0;
};

// Reads a journal's bytes value by value, checking each chunk as it comes
// to it. Messages are English, for the runner's and the program's output.
class JournalReader {
public:
    // Reads the head. False, with the reason in error(), when the bytes are
    // not a journal, a journal of another version, or damaged or cut short
    // before its first frame.
    bool open(std::string bytes);
    const JournalHeader& header() const { return header_; }
    // The next value; false at the end, and then error() is empty at a
    // clean end (or at a last chunk cut short, see cut_off) and says what is
    // wrong otherwise.
    bool next(JournalEvent& event);
    const std::string& error() const { return error_; }
    bool cut_off() const { return cut_off_; }
    // Passes over the rest of a run of equal clock readings at once: a
    // reader that wants only the frames need not take a run of four billion
    // one by one.
    void skip_clock_run() { clock_run_ = 0; }
    int64_t frames_read() const { return frames_; }
    // True while the values read are start-up's.
    bool in_start_up() const { return in_start_up_; }

private:
    bool fail(const std::string& why);
    bool next_chunk();
    bool read_chunk(std::string_view& payload, bool& cut);
    bool decode(JournalEvent& event);

    std::string bytes_;
    size_t next_chunk_at_ = 0;
    std::string_view chunk_;
    size_t chunk_start_ = 0;  // file offset of the chunk's payload
    size_t at_ = 0;
    bool in_start_up_ = true;
    bool ended_ = false;
    bool cut_off_ = false;
    std::string error_;
    JournalHeader header_;
    uint32_t last_clock_ = 0;
    uint32_t clock_run_ = 0;
    MouseSnapshot last_mouse_;
    KeyboardSnapshot last_keys_;
    FrameDigest last_digest_{};
    int64_t frames_ = 0;
};

// Reads the whole journal: its number of whole frames, or false with the
// reason.
bool check_journal(const std::string& bytes, int64_t& frames, std::string& error);

uint32_t crc32_of(std::string_view bytes);

}  // namespace kw
