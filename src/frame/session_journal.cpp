/*
 * Feeds a session to a journal recorder, or holds a replay against a journal player, through the
 * one SessionJournal that game.journal points to; when that is null the frame hooks return at
 * once. The calls have a fixed order: begin_journal_start_up, start-up itself,
 * begin_journal_frames, then start_journal_frame and end_journal_frame around each frame's work.
 * The list of files read and the digest cache live in that struct between the calls. Mismatches
 * the hooks find go to note_difference, which keeps the first.
 */
#include "frame/session_journal.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/keys.h"
#include "base/messages.h"
#include "base/hash.h"
#include "frame/game.h"
#include "frame/frame_loop.h"
#include "platform/workers.h"

namespace kw {

namespace {

// The loaded file's bytes after one byte that says whether it was there.
constexpr char file_present = 1, file_missing = 0;

// Returns the notice to show, for success and failure alike. An empty session text means the
// journal grew too long, and then no file is written.
std::string write_journal_copy(Game& game, const JournalRecorder& recorder) {
    const std::string session = recorder.writer().session();
    if (session.empty()) return msg::journal_not_written(msg::journal_too_long);
    const std::string name = journal_copy_name();
    std::string reason;
    bool in_user_folder = false;
    if (!game.platform.files().write_file(name, session.data(), session.size(), &reason, &in_user_folder))
        return msg::journal_not_written(reason);
    const std::string written = msg::journal_written(name);
    if (!in_user_folder) return written;
    const std::string note = saved_in_user_folder(game.platform, written);
    tell_on_standard_error(note);
    return note;
}

// The note stays up on the status line for a while of the frame clock.
void show_journal_notice(Game& game, const std::string& notice) {
    game.panel.notice = notice;
    game.panel.notice_at = game.clock.last_frame_clock;
}

// The first difference locks all three fields, since later ones may only follow from it. With
// end_with_journal set the program ends here with exit code 1, against 0 for a replay that matched
// to its end.
void note_difference(Game& game, SessionJournal& j, const std::string& what, const std::string& parts = {}) {
    if (j.differing_frame >= 0) return;
    j.differing_frame = game.clock.frames_run;
    j.difference = what;
    j.differing_parts = parts;
    if (j.end_with_journal) {
        std::fprintf(stderr, "kachelwerk: the replay goes another way at frame %lld: %s\n",
                     static_cast<long long>(j.differing_frame), what.c_str());
        game.platform.end_program(1);
    }
}

}  // namespace

std::string journal_copy_name() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // This preset name stands when the local time cannot be had. A filled-in one has 27 characters
    // for a four-digit year, so it fits.
    char text[64] = "Journal.kwj";
    if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "Journal-%Y%m%d-%H%M%S.kwj", &local);
    return text;
}

void begin_journal_start_up(Game& game) {
    if (game.journal == nullptr) return;
    game.journal->reads.clear();
    // The file system holds this pointer during start-up, so the journal must stay in place until
    // begin_journal_frames passes nullptr.
    game.platform.files().note_reads(&game.journal->reads);
}

void begin_journal_frames(Game& game) {
    SessionJournal* j = game.journal;
    if (j == nullptr) return;
    game.platform.files().note_reads(nullptr);
    const FrameDigest digest = state_digest(game, j->digests);
    if (j->recorder != nullptr) {
        JournalHeader header;
        header.threads = static_cast<uint32_t>(worker_threads());
        header.data_files = j->reads;
        header.start_digest = digest;
        j->recorder->begin_frames(header);
    } else if (j->player != nullptr) {
        const JournalHeader& header = j->player->header();
        // Other data would usually change the state as well, so the files are compared first and
        // the digest last: the note then names the cause, not its effect.
        const std::string file = first_differing_read(header.data_files, j->reads);
        if (!file.empty()) note_difference(game, *j, "start-up read other data: " + file);
        else if (!j->player->difference().empty()) note_difference(game, *j, j->player->difference());
        else if (header.start_digest != digest) {
            const std::string parts = differing_parts(header.start_digest, digest);
            note_difference(game, *j, "after start-up the " + parts + " differ", parts);
        }
        // With no frame to play, the end must come here, because end_journal_frame looks at the
        // count only after a frame has run.
        if (j->end_with_journal && j->frames_to_play == 0) {
            std::fprintf(stderr, "kachelwerk: the journal holds no frame\n");
            game.platform.end_program(0);
        }
    }
}

void start_journal_frame(Game& game) {
    SessionJournal* j = game.journal;
    if (j == nullptr || j->player == nullptr || !j->draw_only_when_seen) return;
    game.platform.set_screen_drawing(j->draw_next_frame || game.platform.key_down(key_enter));
}

void end_journal_frame(Game& game) {
    SessionJournal* j = game.journal;
    if (j == nullptr) return;
    const bool copy_key = game.platform.key_down(key_f8);
    // True only in the frame where the key goes down; holding it asks for no second copy.
    const bool copy_asked = copy_key && !j->copy_key_held;
    j->copy_key_held = copy_key;
    if (j->recorder != nullptr) {
        if (copy_asked) {
            const std::string notice = write_journal_copy(game, *j->recorder);
            // The notice holds a name made from the time of day, which a replay could not make
            // again, so its text goes into the journal. It is shown before the digest is taken
            // because selection_digest covers it; the replay below keeps the same order.
            j->recorder->note(notice);
            show_journal_notice(game, notice);
        }
        j->recorder->frame_end(state_digest(game, j->digests));
        return;
    }
    // After a difference the replay runs on unchecked, and recorded notices are no longer shown.
    if (j->player == nullptr || j->differing_frame >= 0) return;
    if (copy_asked) {
        std::string notice;
        if (j->player->note(notice)) show_journal_notice(game, notice);
    }
    FrameDigest recorded{};
    if (!j->player->frame_end(recorded)) {
        note_difference(game, *j, j->player->difference());
        return;
    }
    const FrameDigest replayed = state_digest(game, j->digests);
    if (recorded != replayed) {
        const std::string parts = differing_parts(recorded, replayed);
        note_difference(game, *j, "the " + parts + " differ", parts);
        return;
    }
    // Reached only when this frame's digest matched, so exit code 0 means that every frame up to
    // the last agreed.
    if (j->end_with_journal && game.clock.frames_run >= j->frames_to_play) {
        std::fprintf(stderr, "kachelwerk: the journal's %lld frames are played\n",
                     static_cast<long long>(j->frames_to_play));
        game.platform.end_program(0);
    }
}

bool open_journal_to_play(const FileSystem& files, const std::string& host_path, JournalReader& reader,
                          int64_t& frames, std::string& error) {
    std::string reason;
    auto bytes = read_journal_file(host_path, reason);
    if (!bytes) {
        error = "the journal " + host_path + " " + reason;
        return false;
    }
    // check_journal puts its own reason into error, which the next line wraps in the full
    // sentence. It has to run before open, which takes the bytes away.
    if (!check_journal(*bytes, frames, error)) {
        error = "the journal " + host_path + " is " + error;
        return false;
    }
    if (!reader.open(std::move(*bytes))) {
        error = "the journal " + host_path + " is " + reader.error();
        return false;
    }
    // The list of data files is in the header, so this waits for open; on a mismatch the reader
    // stays open although the answer is false.
    const std::string file = first_differing_data_file(files, reader.header().data_files);
    if (!file.empty()) {
        error = "the journal was made with other data files: " + file + " differs";
        return false;
    }
    return true;
}

std::string first_differing_data_file(const FileSystem& files, const std::vector<FileReadNote>& recorded) {
    for (const FileReadNote& note : recorded) {
        const auto bytes = files.read_file_start(note.path, static_cast<size_t>(std::min<uint64_t>(note.size, max_data_file_bytes)));
        // The size is compared before the hash, so a file of another length is never hashed.
        if (!bytes || bytes->size() != note.size || hash64(*bytes) != note.digest)
            return note.path;
    }
    return {};
}

std::string first_differing_read(const std::vector<FileReadNote>& recorded, const std::vector<FileReadNote>& read) {
    // Position counts, not just the set of files. Recorded a, b against read a, c gives b; against
    // a, b, d it gives d, the first file beyond the recorded list.
    for (size_t i = 0; i < recorded.size() || i < read.size(); ++i) {
        if (i >= recorded.size()) return read[i].path;
        if (i >= read.size() || !(recorded[i] == read[i])) return recorded[i].path;
    }
    return {};
}

std::string differing_parts(const FrameDigest& recorded, const FrameDigest& replayed) {
    std::string parts;
    for (int32_t i = 0; i < state_part_count; ++i) {
        if (recorded[static_cast<size_t>(i)] == replayed[static_cast<size_t>(i)]) continue;
        if (!parts.empty()) parts += ", ";
        parts += state_part_name(static_cast<StatePart>(i));
    }
    return parts;
}

std::optional<std::string> journal_session_file(Game& game, std::optional<std::string> read) {
    SessionJournal* j = game.journal;
    if (j == nullptr) return read;
    if (j->recorder != nullptr) {
        // The leading byte keeps an empty file (one byte in all) apart from a missing one.
        std::string event(1, read ? file_present : file_missing);
        if (read) event += *read;
        if (event.size() <= max_journal_load) j->recorder->load(event);
        else j->recorder->load(std::string(1, file_missing));  // too big to keep: the replay sees none
        return event[0] == file_present ? read : std::nullopt;
    }
    std::string event;
    // The caller's own read is ignored in a replay, even if the file exists on this machine.
    if (j->player == nullptr || !j->player->load(event) || event.empty() || event[0] != file_present) return std::nullopt;
    return event.substr(1);
}

}  // namespace kw
