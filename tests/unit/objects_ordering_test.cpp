#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "objects/object_list.h"
#include "objects/ordering.h"
#include "support/reference_ordering.h"
#include "support/worker_threads.h"
#include "support/test_game.h"

namespace kw {
namespace {

void set_geometry(TileSet& tiles, int32_t w, int32_t h) {
    tiles.tile_width = w;
    tiles.tile_height = h;
    tiles.half_tile_width = w >> 1;
    tiles.half_tile_height = h >> 1;
    tiles.tile_aspect = static_cast<float>(h) / static_cast<float>(w);
    tiles.tile_aspect_squared = tiles.tile_aspect * tiles.tile_aspect;
    tiles.tile_edge = std::sqrt(static_cast<float>(tiles.half_tile_width * tiles.half_tile_width +
                                                   tiles.half_tile_height * tiles.half_tile_height));
}

struct OrderingTest : ::testing::Test {
    test::HeadlessGame h{""};
    Game& game = h.game;
    OrderingTest() { set_geometry(game.tiles, 64, 32); }

    WorldObject& add(int32_t x, int32_t y) {
        WorldObject& o = create_object(game, 0);
        o.TileX = x;
        o.TileY = y;
        return o;
    }
    // With 64 x 32 tiles, tile (k, 0) has the key 16 k.
    WorldObject& add_key(int32_t k) { return add(k, 0); }

    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) out.push_back(n->id);
        return out;
    }
};

// Walks both directions and checks that they agree with head and tail.
void expect_well_linked(const ObjectList& list) {
    std::vector<const ObjectNode*> forward;
    const ObjectNode* prev = nullptr;
    for (const ObjectNode* n = list.head; n != nullptr; n = n->next) {
        ASSERT_EQ(n->prev, prev);
        forward.push_back(n);
        prev = n;
        ASSERT_LE(forward.size(), list.size());
    }
    ASSERT_EQ(list.tail, prev);
    ASSERT_EQ(forward.size(), list.size());
}

TEST_F(OrderingTest, DepthKeys) {
    struct Case {
        int32_t w, h, x, y, key;
    };
    const Case cases[] = {
        {64, 32, 3, 4, 112},
        {64, 32, 5, 1, 96},
        {64, 32, 0, 0, 0},
        {64, 32, 100, 100, 3200},
        // An odd tile: each term rounded on its own, 0.50769 * 32.5 c / ...
        {65, 33, 1, 1, 32},
        {65, 33, 3, 0, 49},
    };
    for (const Case& c : cases) {
        TileSet tiles;
        set_geometry(tiles, c.w, c.h);
        WorldObject o{};
        o.TileX = c.x;
        o.TileY = c.y;
        EXPECT_EQ(depth_key(tiles, o), c.key) << c.w << "x" << c.h << " (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(OrderingTest, EvenTileKeyIsTileSumTimesHalfHeight) {
    for (int32_t c = 0; c <= 2000; c += 7) EXPECT_EQ(depth_term(game.tiles, c), c * 16) << c;
}

TEST_F(OrderingTest, SwapObjectsAdjacentAndApart) {
    // a, b, c, d, e: swapping b and c (adjacent), then c and e... with
    // neighbours on both sides so head and tail are not involved.
    for (int i = 0; i < 6; ++i) add_key(i);
    auto node = [&](int32_t id) { return &game.objects.store[static_cast<size_t>(id)]; };
    swap_objects(game.objects, node(1), node(2));
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, 2, 1, 3, 4, 5}));
    expect_well_linked(game.objects);
    swap_objects(game.objects, node(2), node(4));
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, 4, 1, 3, 2, 5}));
    expect_well_linked(game.objects);
}

TEST_F(OrderingTest, StartObjectsOrderedAfterFirstPass) {
    add(1, 2);
    add(10, 10);
    add(9, 9);
    sort_objects(game);
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, 2, 1}));
    expect_well_linked(game.objects);
}

TEST_F(OrderingTest, FourKeysTakeThreePasses) {
    // E, A, B, C with keys 5, 3, 4, 1.
    add_key(5);
    add_key(3);
    add_key(4);
    add_key(1);
    const int32_t E = 0, A = 1, B = 2, C = 3;
    const std::vector<std::vector<int32_t>> after = {{C, E, A, B}, {C, A, E, B}, {C, A, B, E}, {C, A, B, E}};
    for (size_t pass = 0; pass < after.size(); ++pass) {
        sort_objects(game);
        EXPECT_EQ(ids(), after[pass]) << "pass " << pass + 1;
        expect_well_linked(game.objects);
    }
}

TEST_F(OrderingTest, EmptyOneAndEqualKeysUnchanged) {
    sort_objects(game);
    EXPECT_EQ(game.objects.head, nullptr);
    add_key(3);
    sort_objects(game);
    EXPECT_EQ(ids(), (std::vector<int32_t>{0}));
    // Equal keys from different tiles: (2, 1), (1, 2), (3, 0) all key 48.
    add(2, 1);
    add(1, 2);
    add(0, 3);
    add_key(4);
    add(1, 3);
    for (int pass = 0; pass < 3; ++pass) sort_objects(game);
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(OrderingTest, SelectedRecordSurvivesReordering) {
    for (int i = 0; i < 30; ++i) add_key(30 - i);
    WorldObject* chosen = &game.objects.store[7].object;
    game.commands.selected_object = chosen;
    for (int pass = 0; pass < 30; ++pass) sort_objects(game);
    EXPECT_EQ(game.commands.selected_object, chosen);
    EXPECT_EQ(chosen->TileX, 23);
    EXPECT_EQ(object_id(game.objects, chosen), 7);
    EXPECT_EQ(ids().front(), 29);
}

std::vector<int32_t> list_ids(const ObjectList& list) {
    std::vector<int32_t> out;
    for (const ObjectNode* p = list.head; p != nullptr; p = p->next) out.push_back(p->id);
    return out;
}

// One list held by the plain pass and by the engine's pass under several scan
// budgets: the usual one, the sweep from the first record out of place, scans
// alone, and one drawn at random, so that the sweep takes over at any place.
struct PassCopies {
    static constexpr size_t count = 5;  // [0] is the plain pass
    std::vector<std::unique_ptr<test::HeadlessGame>> games;
    std::mt19937& rng;

    PassCopies(std::mt19937& r, int32_t w, int32_t h) : rng(r) {
        for (size_t i = 0; i < count; ++i) {
            games.push_back(std::make_unique<test::HeadlessGame>(""));
            set_geometry(games.back()->game.tiles, w, h);
        }
    }
    void add(int32_t x, int32_t y) {
        for (auto& g : games) {
            WorldObject& o = create_object(g->game, 0);
            o.TileX = x;
            o.TileY = y;
        }
    }
    ObjectList& list(size_t i) { return games[i]->game.objects; }
    // One pass in every copy; all must give the plain pass's order.
    void pass_and_compare(const std::string& what) {
        test::reference_sort_objects(list(0), games[0]->game.tiles);
        const size_t n = list(0).size();
        sort_objects(games[1]->game);
        sort_objects(list(2), games[2]->game.tiles, 0);
        sort_objects(list(3), games[3]->game.tiles, SIZE_MAX);
        sort_objects(list(4), games[4]->game.tiles, rng() % (2 * n + 2));
        const std::vector<int32_t> ref = list_ids(list(0));
        const char* forms[] = {"", "usual", "sweep", "scans", "random budget"};
        for (size_t i = 1; i < count; ++i) {
            ASSERT_EQ(list_ids(list(i)), ref) << what << ", " << forms[i];
            expect_well_linked(list(i));
        }
    }
    bool in_full_order() {
        std::vector<int32_t> keys;
        for (const ObjectNode* p = list(1).head; p != nullptr; p = p->next) keys.push_back(depth_key(games[1]->game, p->object));
        return std::is_sorted(keys.begin(), keys.end());
    }
};

// Generated lists: after every pass the engine's pass and the plain one give
// the same order.
TEST(OrderingReference, SameOrderAfterEveryPass) {
    enum Shape { random_wide, random_narrow, reversed, all_equal, near_order, sorted, creation, seesaw, far_apart };
    const char* names[] = {"random_wide", "random_narrow", "reversed", "all_equal", "near_order",
                           "sorted",      "creation",      "seesaw",   "far_apart"};
    std::mt19937 rng(1234);
    const int32_t geometries[][2] = {{64, 32}, {65, 33}, {48, 30}};
    int lists = 0;
    for (int shape = random_wide; shape <= far_apart; ++shape) {
        for (int32_t n : {0, 1, 2, 3, 4, 5, 7, 10, 16, 33, 64, 100, 150, 200}) {
            for (int rep = 0; rep < 3; ++rep) {
                const auto& g = geometries[static_cast<size_t>(rep) % 3];
                PassCopies copies(rng, g[0], g[1]);
                // The tiles of a square of side `side`, for the creation order.
                int32_t side = 1;
                while (side * side < n) ++side;
                std::vector<std::pair<int32_t, int32_t>> tiles;
                for (int32_t i = 0; i < n; ++i) tiles.push_back({i % side, i / side});
                std::shuffle(tiles.begin(), tiles.end(), rng);
                for (int32_t i = 0; i < n; ++i) {
                    int32_t x = 0, y = 0;
                    switch (shape) {
                        case random_wide: x = static_cast<int32_t>(rng() % 300); y = static_cast<int32_t>(rng() % 300); break;
                        case random_narrow: x = static_cast<int32_t>(rng() % 3); y = static_cast<int32_t>(rng() % 3); break;
                        case reversed: x = n - i; y = static_cast<int32_t>(rng() % 2); break;
                        case all_equal: x = 5; y = 5; break;
                        case near_order:
                            x = i / 2 + 1;
                            y = i / 2 + 1;
                            if (rng() % 8 == 0) x += static_cast<int32_t>(rng() % 7) - 3;
                            break;
                        case sorted: x = i; y = 1; break;
                        // A game's own records: every tile of the square
                        // once, made in an order unrelated to depth; equal
                        // keys come from different tiles.
                        case creation: x = tiles[static_cast<size_t>(i)].first; y = tiles[static_cast<size_t>(i)].second; break;
                        // Two keys, high and low by turns, with a few third
                        // ones: long runs of equal carried keys.
                        case seesaw: x = i % 2 == 0 ? 2 : 1; y = rng() % 10 == 0 ? static_cast<int32_t>(rng() % 3) : 0; break;
                        // Keys too far apart to rank by their distance, and
                        // negative coordinates.
                        case far_apart:
                            x = static_cast<int32_t>(rng() % 2000000) - 1000000;
                            y = static_cast<int32_t>(rng() % 4);
                            break;
                    }
                    copies.add(x, y);
                }
                ++lists;
                const int passes = std::max(n, 2) + 1;
                for (int pass = 0; pass < passes; ++pass) {
                    copies.pass_and_compare(std::string(names[shape]) + " n=" + std::to_string(n) + " rep=" +
                                            std::to_string(rep) + " pass " + std::to_string(pass + 1));
                    if (::testing::Test::HasFatalFailure()) return;
                }
                // n records are in full order after at most n - 1 passes.
                EXPECT_TRUE(copies.in_full_order()) << names[shape] << " n=" << n;
            }
        }
    }
    EXPECT_EQ(lists, 9 * 14 * 3);
}

// A fresh game's first passes over a few thousand records in creation order,
// their keys worked out in parts on 1, 2, 4 and 8 threads.
TEST(OrderingReference, SameOrderOnALargeListInCreationOrder) {
    for (const int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        std::mt19937 rng(4321);
        for (const auto& g : {std::pair{64, 32}, std::pair{65, 33}}) {
            PassCopies copies(rng, g.first, g.second);
            std::vector<std::pair<int32_t, int32_t>> tiles;
            for (int32_t y = 1; y <= 50; ++y)
                for (int32_t x = 1; x <= 50; ++x) tiles.push_back({x, y});
            std::shuffle(tiles.begin(), tiles.end(), rng);
            for (const auto& [x, y] : tiles) copies.add(x, y);
            for (int pass = 0; pass < 3; ++pass) {
                copies.pass_and_compare(std::to_string(threads) + " threads, " + std::to_string(g.first) + "x" +
                                        std::to_string(g.second) + " pass " + std::to_string(pass + 1));
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// The pass keeps the order it left for the next one; between passes the list
// grows, is relinked by hand or put in a new order as a load does, and its
// records move. Every pass must still give the plain pass's order.
TEST(OrderingReference, SameOrderWhenTheListChangesBetweenPasses) {
    std::mt19937 rng(99);
    PassCopies copies(rng, 64, 32);
    auto add_both = [&] {
        const int32_t x = static_cast<int32_t>(rng() % 40), y = static_cast<int32_t>(rng() % 40);
        copies.add(x, y);
    };
    // By hand: link by link, the order kept left as it was; as a load does:
    // the new order kept.
    auto relink_all = [&](const std::vector<size_t>& places, bool by_hand) {
        for (size_t c = 0; c < PassCopies::count; ++c) {
            ObjectList& l = copies.list(c);
            std::vector<ObjectNode*> nodes;
            for (ObjectNode* p = l.head; p != nullptr; p = p->next) nodes.push_back(p);
            std::vector<ObjectNode*> moved;
            for (size_t i : places) moved.push_back(nodes[i]);
            if (!by_hand) {
                l.relink(moved);
                continue;
            }
            for (size_t i = 0; i < moved.size(); ++i) {
                l.set_link(moved[i]->prev, i > 0 ? moved[i - 1] : nullptr);
                l.set_link(moved[i]->next, i + 1 < moved.size() ? moved[i + 1] : nullptr);
            }
            l.set_link(l.head, moved.front());
            l.set_link(l.tail, moved.back());
        }
    };
    for (int i = 0; i < 20; ++i) add_both();
    for (int step = 0; step < 300; ++step) {
        const size_t n = copies.list(0).size();
        std::vector<size_t> places(n);
        for (size_t i = 0; i < n; ++i) places[i] = i;
        switch (rng() % 6) {
            case 0: add_both(); break;
            case 1:  // two places of the list exchanged by hand
                std::swap(places[rng() % n], places[rng() % n]);
                relink_all(places, true);
                break;
            case 2: {  // a record walks off
                const size_t a = rng() % n;
                const int32_t x = static_cast<int32_t>(rng() % 40);
                for (size_t c = 0; c < PassCopies::count; ++c) copies.list(c).store[a].object.TileX = x;
                break;
            }
            case 3:  // a whole new order, as a saved game brings
                if (rng() % 4 == 0) {
                    std::shuffle(places.begin(), places.end(), rng);
                    relink_all(places, false);
                }
                break;
            case 4:  // units step one tile each, across their neighbours
                for (size_t c = 0; c < PassCopies::count; ++c) {
                    std::mt19937 same(static_cast<uint32_t>(step));
                    for (ObjectNode& node : copies.list(c).store)
                        if (same() % 5 == 0) node.object.TileY += same() % 2 == 0 ? 1 : -1;
                }
                break;
            default: break;
        }
        copies.pass_and_compare("step " + std::to_string(step));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace kw
