// Recording a session on the headless backend and playing it back.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/keys.h"
#include "base/hash.h"
#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/session_journal.h"
#include "frame/start_up.h"
#include "platform/headless/headless_backend.h"
#include "world/projection.h"

namespace kw::test {

inline uint64_t screen_digest(const Platform& p) {
    const Surface& s = p.back_buffer();
    return hash64(s.pixels.data(), s.pixels.size() * sizeof(uint32_t));
}

// A game on a journal's recorder or player around the headless backend.
struct JournalGame {
    HeadlessBackend backend;
    std::unique_ptr<Backend> seam;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
    SessionJournal journal;

    JournalRecorder& recorder() { return *journal.recorder; }

    static std::unique_ptr<JournalGame> recording(const std::string& root, uint32_t clock) {
        auto g = std::make_unique<JournalGame>();
        g->backend.clock = clock;
        auto recorder = std::make_unique<JournalRecorder>(g->backend);
        g->journal.recorder = recorder.get();
        g->seam = std::move(recorder);
        g->start(root);
        return g;
    }
    static std::unique_ptr<JournalGame> playing(const std::string& root, const std::string& journal_bytes) {
        auto g = std::make_unique<JournalGame>();
        JournalReader reader;
        if (!reader.open(journal_bytes)) return nullptr;
        auto player = std::make_unique<JournalPlayer>(g->backend, std::move(reader));
        g->journal.player = player.get();
        g->seam = std::move(player);
        g->start(root);
        return g;
    }

    void start(const std::string& root) {
        platform = std::make_unique<Platform>(*seam, root);
        game = std::make_unique<Game>(*platform);
        game->journal = &journal;
        begin_journal_start_up(*game);
        start_up(*game);
        begin_journal_frames(*game);
    }
};

// Random input that a player might give, and a random clock: the pointer
// anywhere, buttons, focus, and now and then a plan of clicks that selects
// an object and gives it a build or production order.
class RandomPlayer {
public:
    explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

    void next_frame(HeadlessBackend& b, const Game& g) {
        const int roll = pick(0, 99);
        if (!plan_.empty()) {
            plan_.front()(b);
            plan_.pop_front();
        } else if (roll < 3) {
            plan_orders(g);
        } else if (roll < 20) {
            const int where = pick(0, 9);
            if (where < 6) {
                b.mouse.x = pick(0, screen_width - 101);
                b.mouse.y = pick(0, screen_height - 1);
            } else if (where < 8) {
                b.mouse.x = screen_width - 90 + pick(0, 2) * 30 + pick(0, 30);
                b.mouse.y = (pick(0, 1) ? 150 : 270) + pick(0, 2) * 40 + pick(0, 30);
            } else {
                b.mouse.x = pick(0, 1) ? pick(0, 49) : pick(screen_width - 49, screen_width - 1);
                b.mouse.y = pick(0, screen_height - 1);
            }
        } else if (roll < 28) {
            b.mouse.left = !b.mouse.left;
        } else if (roll < 34) {
            b.mouse.right = !b.mouse.right;
        } else if (roll == 34) {
            b.focus = !b.focus;
        } else if (roll == 35) {
            b.keys.down[static_cast<size_t>(pick(2, 11))] ^= true;
        }
        const int t = pick(0, 999);
        b.clock += t < 5 ? 0u : t < 990 ? static_cast<uint32_t>(pick(1, 40)) : static_cast<uint32_t>(pick(0, 3000));
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    void press_at(int32_t x, int32_t y) {
        plan_.push_back([x, y](HeadlessBackend& b) { b.mouse = {x, y, true, false}; });
        plan_.push_back([](HeadlessBackend& b) { b.mouse.left = false; });
    }
    void plan_orders(const Game& g) {
        const auto n = static_cast<size_t>(pick(0, static_cast<int>(g.objects.size()) - 1));
        const WorldObject& o = g.objects.store[n].object;
        const ObjectType& k = g.kinds.object_kinds[static_cast<size_t>(o.Kind)];
        const TileOrigin origin = tile_origin(g, o.TileX, o.TileY);
        press_at(origin.x + static_cast<int32_t>(o.OffsetX), origin.y + static_cast<int32_t>(o.OffsetY) - k.height / 2);
        const bool building = k.speed == 0.0f;
        for (int i = 0, presses = building ? pick(1, 4) : 1; i < presses; ++i)
            press_at(screen_width - 90 + pick(0, 1) * 30 + 12, (building ? 270 : 150) + 12);
        if (!building) press_at(pick(60, screen_width - 160), pick(60, screen_height - 60));
    }

    std::mt19937 rng_;
    std::deque<std::function<void(HeadlessBackend&)>> plan_;
};

}  // namespace kw::test
