/*
 * Lets a session be recorded and played back by standing between the engine and another backend.
 * Recording asks the inner backend, writes the answer to the journal writer and hands it on;
 * frame_end and flush cut whole frames from the writer and append them to the stream, which can
 * open only after begin_frames has made the head. Playing back sends the engine's reads through
 * take, which wants the journal's next value to be of the kind asked for. The first mismatch is
 * kept and stops all further taking, after which reads answer the last or a default value.
 */
#include "platform/journal_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "base/numbers.h"
#include "platform/safe_write.h"

namespace kw {

namespace {

// Frames gathered beyond this go to the file at once, a second or not.
constexpr size_t flush_bytes = size_t{256} << 10;
constexpr int32_t flush_ms = 1000;

}  // namespace

std::optional<std::string> read_journal_file(const std::string& host_path, std::string& reason) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the fstat check below
    // then refuses everything but a regular file.
    const int fd = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot be opened";
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "is not a file";
    } else if (static_cast<uint64_t>(st.st_size) > max_journal_bytes) {
        reason = "is larger than a journal may be";
    } else {
        std::string got;
        char piece[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                reason = "cannot be read";
                break;
            }
            if (n == 0) {
                // Set only at the end of the file, so a failed read gives nothing rather than a
                // part.
                bytes = std::move(got);
                break;
            }
            // Counted again while reading, because the file may grow after fstat gave its size.
            if (got.size() + static_cast<size_t>(n) > max_journal_bytes) {
                reason = "is larger than a journal may be";
                break;
            }
            got.append(piece, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return bytes;
}

// --- the stream

JournalStream::~JournalStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Writes the head through the safe writer, then opens the result again for appending. The size
// must equal the head's, or another file has taken its place; fd_ is set only once that holds, so
// after a failure on a fresh stream is_open stays false.
bool JournalStream::open(const std::string& host_path, const std::string& head, std::string* reason) {
    if (!write_file_safely(host_path, head.data(), head.size(), reason)) return false;
    // The file just put in place, never a link that stands there instead.
    const int fd = ::open(host_path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != head.size()) {
        if (fd >= 0) ::close(fd);
        if (reason) *reason = "die Datei ist nicht mehr da";
        return false;
    }
    fd_ = fd;
    path_ = host_path;
    return true;
}

// write may take only part of the chunk, so the loop goes on from done. After a failure fd_ is -1
// and later calls answer false at once, so nothing is appended behind a torn chunk.
bool JournalStream::append(const std::string& chunk) {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < chunk.size()) {
        const ssize_t n = ::write(fd_, chunk.data() + done, chunk.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A chunk written in part is a journal cut short: stop there.
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// --- recording

bool JournalRecorder::screen_active() {
    const bool yes = inner_.screen_active();
    if (!held_) writer_.active(yes);
    return yes;
}

MouseSnapshot JournalRecorder::poll_mouse(int32_t w, int32_t h) {
    const MouseSnapshot m = inner_.poll_mouse(w, h);
    if (!held_) writer_.mouse(m);
    return m;
}

KeyboardSnapshot JournalRecorder::poll_keyboard() {
    const KeyboardSnapshot k = inner_.poll_keyboard();
    if (!held_) writer_.keys(k);
    return k;
}

uint32_t JournalRecorder::now_ms() {
    const uint32_t t = inner_.now_ms();
    if (!held_) writer_.clock(t);
    return t;
}

int32_t JournalRecorder::display_dpi() {
    const int32_t dpi = inner_.display_dpi();
    if (!held_) writer_.dpi(dpi);
    return dpi;
}

uint32_t JournalRecorder::timer_min_period() {
    const uint32_t p = inner_.timer_min_period();
    writer_.timer_period(p);
    return p;
}

// The writer goes first, as head() is what the stream begins with. If the stream cannot be opened
// it is dropped with its reason in stream_error_, and the recording goes on in memory.
void JournalRecorder::begin_frames(const JournalHeader& header) {
    writer_.begin_frames(header);
    last_flush_clock_ = writer_.last_clock();
    if (stream_path_.empty()) return;
    stream_ = std::make_unique<JournalStream>();
    if (!stream_->open(stream_path_, writer_.head(), &stream_error_)) stream_.reset();
}

void JournalRecorder::frame_end(const FrameDigest& digest) {
    writer_.frame_end(digest);
    // With the last flush at 5000 and the clock at 6000, since is 1000 and the frames go out. A
    // clock that stepped back makes it negative; flushing then sets a new mark instead of waiting
    // for the old one to be reached again.
    const int32_t since = ms_diff(static_cast<int32_t>(writer_.last_clock()), static_cast<int32_t>(last_flush_clock_));
    if (since >= flush_ms || since < 0 || writer_.uncut_bytes() >= flush_bytes) flush();
}

// The chunk is cut even without a stream, which moves the finished frames into what the writer
// keeps in memory, up to its cap.
void JournalRecorder::flush() {
    last_flush_clock_ = writer_.last_clock();
    const std::string chunk = writer_.cut_chunk();
    if (chunk.empty() || !stream_) return;
    if (!stream_->append(chunk)) {
        stream_error_ = "Schreiben fehlgeschlagen";
        stream_.reset();
    }
}

void JournalRecorder::end_program(int status) {
    // Done before the inner backend ends the program, since that call does not come back here.
    flush();
    stream_.reset();
    BackendWrapper::end_program(status);
}

// --- playing back

bool JournalPlayer::take(JournalEvent::Kind kind) {
    // One mismatch ends the taking for good, so difference_ keeps the first cause and not what
    // follows from it.
    if (!difference_.empty()) return false;
    if (!peeked_) {
        if (!reader_.next(event_)) {
            ended_ = true;
            difference_ = std::string("the engine read ") + journal_event_name(kind) + " after the journal's end";
            if (!reader_.error().empty()) difference_ += " (" + reader_.error() + ")";
            return false;
        }
        peeked_ = true;
    }
    if (event_.kind != kind) {
        difference_ = std::string("the engine read ") + journal_event_name(kind) + " where the journal holds " +
                      journal_event_name(event_.kind);
        return false;
    }
    peeked_ = false;
    return true;
}

bool JournalPlayer::take_fact(PlatformFact fact, bool live) {
    (void)live;  // the inner backend's own answer: its screen opens for the pictures all the same
    if (!take(JournalEvent::Kind::fact)) return false;
    if (event_.fact != fact) {
        difference_ = "the engine checked another screen fact than the journal holds";
        return false;
    }
    return event_.value != 0;
}

// The inner call is an argument and so runs before the journal is looked at, whatever the journal
// holds.
bool JournalPlayer::init_screen_system() { return take_fact(PlatformFact::screen_system, inner_.init_screen_system()); }
bool JournalPlayer::init_mouse() { return take_fact(PlatformFact::mouse, inner_.init_mouse()); }
bool JournalPlayer::init_keyboard() { return take_fact(PlatformFact::keyboard, inner_.init_keyboard()); }
bool JournalPlayer::open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title) {
    return take_fact(PlatformFact::screen, inner_.open_screen(w, h, depth, title));
}
bool JournalPlayer::open_window(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) {
    return take_fact(PlatformFact::window, inner_.open_window(n, x, y, w, h, title));
}
bool JournalPlayer::open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, bool stretch) {
    return take_fact(PlatformFact::windowed_screen, inner_.open_windowed_screen(window, x, y, w, h, stretch));
}

bool JournalPlayer::screen_active() {
    if (held_) return last_active_;
    // On a mismatch the last value stands, so the engine can run on until its caller looks at
    // difference().
    if (take(JournalEvent::Kind::active)) last_active_ = event_.value != 0;
    return last_active_;
}

MouseSnapshot JournalPlayer::poll_mouse(int32_t w, int32_t h) {
    // The inner backend's events are handled all the same (a window stays
    // alive), but its pointer is not the session's.
    if (held_) return last_mouse_;
    if (pacing_) inner_.poll_mouse(w, h);
    if (take(JournalEvent::Kind::mouse)) last_mouse_ = event_.mouse;
    return last_mouse_;
}

KeyboardSnapshot JournalPlayer::poll_keyboard() {
    if (held_) {
        KeyboardSnapshot still;
        still.down = last_keys_.down;  // held keys stay held; no press happens between frames
        return still;
    }
    if (pacing_) {
        const KeyboardSnapshot live = inner_.poll_keyboard();
        if (live.down[1]) inner_.end_program(0);  // Escape: the watcher has seen enough
    }
    if (take(JournalEvent::Kind::keys)) last_keys_ = event_.keys;
    return last_keys_;
}

uint32_t JournalPlayer::now_ms() {
    if (held_) return last_clock_;
    if (!take(JournalEvent::Kind::clock)) return last_clock_;
    const uint32_t t = last_clock_ = event_.value;
    if (pacing_) {
        // The first paced reading sets the start of both clocks. With session_start_ 1000, a
        // reading of 1500 waits until 500 ms have passed on the inner clock.
        if (!paced_) {
            paced_ = true;
            real_start_ = inner_.now_ms();
            session_start_ = t;
        }
        const uint32_t due = t - session_start_;
        // A session's clock that runs backwards or jumps far is not waited for.
        if (due < 3'600'000u) {
            while (inner_.now_ms() - real_start_ < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return t;
}

int32_t JournalPlayer::display_dpi() { return take(JournalEvent::Kind::dpi) ? static_cast<int32_t>(event_.value) : 96; }

uint32_t JournalPlayer::timer_min_period() { return take(JournalEvent::Kind::timer_period) ? event_.value : 1; }

bool JournalPlayer::frame_end(FrameDigest& recorded) {
    if (!take(JournalEvent::Kind::frame_end)) return false;
    recorded = event_.digest;
    return true;
}

bool JournalPlayer::note(std::string& text) {
    // Asking is itself a take: if another kind of value is next, the difference is noted and
    // nothing more is taken.
    if (!take(JournalEvent::Kind::note)) return false;
    text = event_.bytes;
    return true;
}

bool JournalPlayer::load(std::string& bytes) {
    if (!take(JournalEvent::Kind::load)) return false;
    bytes = event_.bytes;
    return true;
}

}  // namespace kw
