// A seeded random player on the headless backend: the pointer somewhere on
// the map, an edge or the menu, buttons pressed and let go, the focus lost,
// the clock on by uneven steps, and now and then a short plan a player
// would give (click an object, one of its menu icons, and for a unit a
// site on the map), so that building and production happen. The same seed
// gives the same input frame by frame, whatever the session does with it.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <random>

#include "base/config.h"
#include "frame/game.h"
#include "support/test_game.h"
#include "world/projection.h"

namespace kw::test {

// How busy the player is: the chance in 100 of starting a plan in a frame,
// and at most how many menu icons a plan for a building presses.
struct PlayerPace {
    int plan_chance = 2;
    int max_icon_presses = 4;
};

class RandomPlayer {
public:
    RandomPlayer(HeadlessGame& h, uint32_t seed, PlayerPace pace = {}) : RandomPlayer(h.backend, h.game, seed, pace) {}
    // The input goes to this backend, the orders are planned on this game.
    RandomPlayer(HeadlessBackend& backend, const Game& game, uint32_t seed, PlayerPace pace = {})
        : h_{backend, game}, rng_(seed), pace_(pace) {}

    // Each pick is a statement of its own or an initialiser in a list of
    // its own: an expression with two picks whose order the language leaves
    // open would play another session under another compiler.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // The input of the next frame, and the clock moved on.
    void next_frame() {
        const int roll = pick(0, 99);
        if (!plan_.empty()) {
            plan_.front()();
            plan_.pop_front();
        } else if (roll < pace_.plan_chance) {
            plan_orders();
        } else if (roll < 18 + pace_.plan_chance) {  // the pointer somewhere: the map, an edge, the menu
            const int where = pick(0, 9);
            if (where < 6) {
                h_.backend.mouse.x = pick(0, screen_width - 101);
                h_.backend.mouse.y = pick(0, screen_height - 1);
            } else if (where < 8) {
                const int column = pick(0, 2), x = pick(0, 30);
                const int menu = pick(0, 1), row = pick(0, 2), y = pick(0, 30);
                h_.backend.mouse.x = screen_width - 90 + column * 30 + x;
                h_.backend.mouse.y = (menu ? 150 : 270) + row * 40 + y;
            } else {
                h_.backend.mouse.x = pick(0, 1) ? pick(0, 49) : pick(screen_width - 49, screen_width - 1);
                h_.backend.mouse.y = pick(0, screen_height - 1);
            }
        } else if (roll < 30) {
            h_.backend.mouse.left = !h_.backend.mouse.left;
        } else if (roll < 38) {
            h_.backend.mouse.right = !h_.backend.mouse.right;
        } else if (roll == 38) {
            h_.backend.focus = !h_.backend.focus;
        }
        const int t = pick(0, 999);
        h_.backend.clock +=
            t < 5 ? 0u : t < 990 ? static_cast<uint32_t>(pick(1, 40)) : static_cast<uint32_t>(pick(0, 2000));
    }

private:
    void press_at(int32_t x, int32_t y) {
        plan_.push_back([this, x, y] { h_.backend.mouse = {x, y, true, false}; });
        plan_.push_back([this] { h_.backend.mouse.left = false; });
    }
    void plan_orders() {
        const Game& g = h_.game;
        auto n = static_cast<size_t>(pick(0, static_cast<int>(g.objects.size()) - 1));
        const WorldObject& o = g.objects.store[n].object;
        const ObjectType& k = g.kinds.object_kinds[static_cast<size_t>(o.Kind)];
        const TileOrigin origin = tile_origin(g, o.TileX, o.TileY);
        press_at(origin.x + static_cast<int32_t>(o.OffsetX),
                 origin.y + static_cast<int32_t>(o.OffsetY) - k.height / 2);
        const bool building = k.speed == 0.0f;
        for (int i = 0, presses = building ? pick(1, pace_.max_icon_presses) : 1; i < presses; ++i)
            press_at(screen_width - 90 + pick(0, 1) * 30 + 12, (building ? 270 : 150) + 12);
        if (!building) {
            const int x = pick(60, screen_width - 160), y = pick(60, screen_height - 60);
            press_at(x, y);
        }
    }

    struct {
        HeadlessBackend& backend;
        const Game& game;
    } h_;
    std::mt19937 rng_;
    PlayerPace pace_;
    std::deque<std::function<void()>> plan_;
};

}  // namespace kw::test
