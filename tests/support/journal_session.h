// Recording a session on the headless backend and playing it back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/keys.h"
#include "base/hash.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/session_journal.h"
#include "frame/start_up.h"
#include "support/random_player.h"
#include "platform/headless/headless_backend.h"

namespace kw::test {

// Hashes the pixel bytes only, not the surface's width or height, so two screens compare by one
// number; size() counts 32-bit pixels, hence the factor.
inline uint64_t screen_digest(const Platform& p) {
    const Surface& s = p.back_buffer();
    return hash64(s.pixels.data(), s.pixels.size() * sizeof(uint32_t));
}

// A game on a journal's recorder or player around the headless backend.
struct JournalGame {
    // Members die bottom up: the game goes before the platform it was built on, then the seam, and
    // the backend last. Keep this order.
    HeadlessBackend backend;
    std::unique_ptr<Backend> seam;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
    // Holds plain pointers to the recorder or player that seam owns.
    SessionJournal journal;

    // Only for a game made by recording(); playing() sets the player and leaves the recorder
    // alone.
    JournalRecorder& recorder() { return *journal.recorder; }

    static std::unique_ptr<JournalGame> recording(const std::string& root, uint32_t clock) {
        auto g = std::make_unique<JournalGame>();
        g->backend.clock = clock;
        auto recorder = std::make_unique<JournalRecorder>(g->backend);
        // The plain pointer is taken before the move below empties the local owner.
        g->journal.recorder = recorder.get();
        g->seam = std::move(recorder);
        g->start(root);
        return g;
    }
    static std::unique_ptr<JournalGame> playing(const std::string& root, const std::string& journal_bytes) {
        auto g = std::make_unique<JournalGame>();
        JournalReader reader;
        // Bytes the reader refuses give a null result, before any platform or game exists.
        if (!reader.open(journal_bytes)) return nullptr;
        auto player = std::make_unique<JournalPlayer>(g->backend, std::move(reader));
        g->journal.player = player.get();
        g->seam = std::move(player);
        g->start(root);
        return g;
    }

    // Needs seam filled already. The journal is attached before start-up runs, and the two begin
    // calls must stay on either side of start_up.
    void start(const std::string& root) {
        platform = std::make_unique<Platform>(*seam, root);
        game = std::make_unique<Game>(*platform);
        game->journal = &journal;
        begin_journal_start_up(*game);
        start_up(*game);
        begin_journal_frames(*game);
    }
};

}  // namespace kw::test
