// Two backends around another one: the recorder passes every call through
// and writes each value the engine reads into a journal; the player takes
// those values back from a journal, in the same order, while the backend
// inside it still shows the pictures (a real window, or the memory screen).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/journal_format.h"

namespace kw {

// A journal streamed to a host file as it is made. The head is written as a
// whole through the safe writer (so an older file of that name is replaced
// in one step), and whole-frame chunks are appended after it; a program that
// ends suddenly leaves a journal cut short after its last chunk.
class JournalStream {
public:
    ~JournalStream();
    // Answers false with the reason when the file cannot be made.
    bool open(const std::string& host_path, const std::string& head, std::string* reason = nullptr);
    bool append(const std::string& chunk);
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// A journal file named by the user (a host path), read whole: nothing when it
// is missing, not a regular file or larger than max_journal_bytes, with the
// reason.
std::optional<std::string> read_journal_file(const std::string& host_path, std::string& reason);

// A backend that hands every call to the backend inside it; the recorder
// and the player take over the reads.
class BackendWrapper : public Backend {
public:
    explicit BackendWrapper(Backend& inner) : inner_(inner) {}

    bool init_screen_system() override { return inner_.init_screen_system(); }
    bool init_mouse() override { return inner_.init_mouse(); }
    bool init_keyboard() override { return inner_.init_keyboard(); }
    bool open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title) override {
        return inner_.open_screen(w, h, depth, title);
    }
    bool open_window(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) override {
        return inner_.open_window(n, x, y, w, h, title);
    }
    bool open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, bool stretch) override {
        return inner_.open_windowed_screen(window, x, y, w, h, stretch);
    }
    void close_screen() override { inner_.close_screen(); }
    void present(const Surface& back_buffer) override { inner_.present(back_buffer); }
    bool screen_active() override { return inner_.screen_active(); }
    MouseSnapshot poll_mouse(int32_t w, int32_t h) override { return inner_.poll_mouse(w, h); }
    KeyboardSnapshot poll_keyboard() override { return inner_.poll_keyboard(); }
    std::string key_name(int32_t code) override { return inner_.key_name(code); }
    uint32_t now_ms() override { return inner_.now_ms(); }
    void message_box(const std::string& title, const std::string& text, MessageIcon icon) override {
        inner_.message_box(title, text, icon);
    }
    int32_t display_dpi() override { return inner_.display_dpi(); }
    void raise_priority() override { inner_.raise_priority(); }
    uint32_t timer_min_period() override { return inner_.timer_min_period(); }
    void begin_timer_period(uint32_t p) override { inner_.begin_timer_period(p); }
    void end_timer_period(uint32_t p) override { inner_.end_timer_period(p); }
    [[noreturn]] void end_program(int status) override {
        inner_.end_program(status);
        std::abort();  // a backend that returns here is broken
    }

protected:
    Backend& inner_;
};

class JournalRecorder : public BackendWrapper {
public:
    explicit JournalRecorder(Backend& inner, size_t keep_cap = size_t{64} << 20)
        : BackendWrapper(inner), writer_(keep_cap) {}

    // Streams the journal to this host file too, from the end of start-up on.
    void stream_to(std::string host_path) { stream_path_ = std::move(host_path); }
    // Start-up is over: the header is known and frames follow.
    void begin_frames(const JournalHeader& header);
    // A frame is over; the frames gathered go to the file about once a second
    // of the session's own clock.
    void frame_end(const FrameDigest& digest);
    void note(const std::string& text) { writer_.note(text); }
    void load(const std::string& bytes) { writer_.load(bytes); }
    // Sends the frames gathered to the file now.
    void flush();
    const JournalWriter& writer() const { return writer_; }
    // Why the stream could not be written, if it could not.
    const std::string& stream_error() const { return stream_error_; }
    // While held, reads pass through unrecorded: a tool that looks at the
    // game between frames (the runner's dump) is no part of the session.
    void hold(bool held) { held_ = held; }

    bool init_screen_system() override { return fact(PlatformFact::screen_system, inner_.init_screen_system()); }
    bool init_mouse() override { return fact(PlatformFact::mouse, inner_.init_mouse()); }
    bool init_keyboard() override { return fact(PlatformFact::keyboard, inner_.init_keyboard()); }
    bool open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title) override {
        return fact(PlatformFact::screen, inner_.open_screen(w, h, depth, title));
    }
    bool open_window(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) override {
        return fact(PlatformFact::window, inner_.open_window(n, x, y, w, h, title));
    }
    bool open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, bool stretch) override {
        return fact(PlatformFact::windowed_screen, inner_.open_windowed_screen(window, x, y, w, h, stretch));
    }
    bool screen_active() override;
    MouseSnapshot poll_mouse(int32_t w, int32_t h) override;
    KeyboardSnapshot poll_keyboard() override;
    uint32_t now_ms() override;
    int32_t display_dpi() override;
    uint32_t timer_min_period() override;
    [[noreturn]] void end_program(int status) override;

private:
    bool fact(PlatformFact f, bool yes) {
        writer_.fact(f, yes);
        return yes;
    }

    JournalWriter writer_;
    std::string stream_path_;
    std::unique_ptr<JournalStream> stream_;
    std::string stream_error_;
    uint32_t last_flush_clock_ = 0;
    bool held_ = false;
};

class JournalPlayer : public BackendWrapper {
public:
    // reader: opened on the journal (its head read).
    JournalPlayer(Backend& inner, JournalReader reader) : BackendWrapper(inner), reader_(std::move(reader)) {}

    // Waits before each clock reading until as much real time has passed
    // (by the inner backend's clock) as the session had: watching a game.
    // The inner backend's input is still polled, and Escape on it ends the
    // program.
    void pace(bool on) { pacing_ = on; }
    const JournalHeader& header() const { return reader_.header(); }
    // The recorded digest of the frame that just ended; false when the
    // journal holds something else here (see difference) or has ended.
    bool frame_end(FrameDigest& recorded);
    // A note or a loaded file recorded at this point, or nothing.
    bool note(std::string& text);
    bool load(std::string& bytes);
    // The first read that did not match the journal: what the engine read
    // and what the journal holds there. Empty while they match.
    const std::string& difference() const { return difference_; }
    // The journal has no more values (error(): why, when it is damaged).
    bool ended() const { return ended_; }
    const std::string& error() const { return reader_.error(); }
    int64_t frames_read() const { return reader_.frames_read(); }
    // While held, reads answer the values last played without taking any
    // from the journal (the runner looking between frames).
    void hold(bool held) { held_ = held; }

    bool init_screen_system() override;
    bool init_mouse() override;
    bool init_keyboard() override;
    bool open_screen(int32_t w, int32_t h, int32_t depth, const std::string& title) override;
    bool open_window(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) override;
    bool open_windowed_screen(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, bool stretch) override;
    bool screen_active() override;
    MouseSnapshot poll_mouse(int32_t w, int32_t h) override;
    KeyboardSnapshot poll_keyboard() override;
    uint32_t now_ms() override;
    int32_t display_dpi() override;
    uint32_t timer_min_period() override;

private:
    // The next value, which should be of this kind; on any other (or at the
    // end) the difference is noted and false answered.
    bool take(JournalEvent::Kind kind);
    bool take_fact(PlatformFact fact, bool live);

    JournalReader reader_;
    JournalEvent event_;
    bool peeked_ = false;
    bool ended_ = false;
    std::string difference_;
    bool pacing_ = false;
    bool paced_ = false;
    uint32_t real_start_ = 0, session_start_ = 0;
    bool held_ = false;
    uint32_t last_clock_ = 0;
    MouseSnapshot last_mouse_;
    KeyboardSnapshot last_keys_;
    bool last_active_ = true;
};

}  // namespace kw
