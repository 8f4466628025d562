// The session's journal seen from the frame: what start-up read, each
// frame's state digest and F8. Recording writes them through the
// JournalRecorder the platform runs on; playing back compares them with the
// JournalPlayer's, and notes the first frame that went another way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/state_digest.h"
#include "platform/journal_backend.h"

namespace kw {

struct Game;

struct SessionJournal {
    JournalRecorder* recorder = nullptr;  // recording the session
    JournalPlayer* player = nullptr;      // or playing one back
    StateDigestCache digests;
    std::vector<FileReadNote> reads;  // the data files start-up read
    bool copy_key_held = false;       // F8 counts once a press

    // Playing back: the first frame whose state or reads went another way
    // (0 for start-up), and how; -1 while all match.
    int64_t differing_frame = -1;
    std::string difference;
    std::string differing_parts;  // of the state: "objects, grid"; empty for other differences
    // Playing back in a window: the program ends after the journal's last
    // frame and at the first difference, saying so on standard error.
    bool end_with_journal = false;
    int64_t frames_to_play = 0;
    // Playing back unwatched: only frames with Enter held (the screenshot)
    // and the ones asked for by draw_next_frame are painted.
    bool draw_only_when_seen = false;
    bool draw_next_frame = false;
};

// Before start-up: notes every data file it reads from here on.
void begin_journal_start_up(Game& game);
// After start-up: recording writes the header (the data files read, the
// thread count, the state digest); playing back compares them.
void begin_journal_frames(Game& game);
// After the frame's input: whether a replay paints this frame.
void start_journal_frame(Game& game);
// The end of a frame, after the flip: F8, then the frame's digest.
void end_journal_frame(Game& game);

// Opens a journal file for playing back: its head read, its whole frames
// counted, and the data files it was made with compared with the program
// folder's. False, with the reason, when it cannot be played back here.
bool open_journal_to_play(const FileSystem& files, const std::string& host_path, JournalReader& reader,
                          int64_t& frames, std::string& error);
// The first of the journal's data files that the program folder holds
// otherwise (missing, or other bytes), or empty when all match.
std::string first_differing_data_file(const FileSystem& files, const std::vector<FileReadNote>& recorded);
// The first of two lists of data files read that differs, or empty.
std::string first_differing_read(const std::vector<FileReadNote>& recorded, const std::vector<FileReadNote>& read);
// The parts of the state that differ between two digests, "objects, grid".
std::string differing_parts(const FrameDigest& recorded, const FrameDigest& replayed);

// A file the session reads while it runs (a saved game loaded, given as
// read, or nothing when it could not be read): recording puts its bytes into
// the journal; playing back answers the journal's bytes instead, so a replay
// needs no copy of the file.
std::optional<std::string> journal_session_file(Game& game, std::optional<std::string> read);

// The name F8 gives a copy of the journal: Journal-<date>-<time>.kwj.
std::string journal_copy_name();

}  // namespace kw
