#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "objects/object_list.h"
#include "objects/ordering.h"
#include "support/reference_ordering.h"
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
    swap_objects(node(1), node(2));
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, 2, 1, 3, 4, 5}));
    expect_well_linked(game.objects);
    swap_objects(node(2), node(4));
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

// Generated lists: after every pass the engine's pass and the plain one give
// the same order.
TEST(OrderingReference, SameOrderAfterEveryPass) {
    enum Shape { random_wide, random_narrow, reversed, all_equal, near_order, sorted };
    const char* names[] = {"random_wide", "random_narrow", "reversed", "all_equal", "near_order", "sorted"};
    std::mt19937 rng(1234);
    const int32_t geometries[][2] = {{64, 32}, {65, 33}, {48, 30}};
    int lists = 0;
    for (int shape = random_wide; shape <= sorted; ++shape) {
        for (int32_t n : {0, 1, 2, 3, 4, 5, 7, 10, 16, 33, 64, 100, 150, 200}) {
            for (int rep = 0; rep < 3; ++rep) {
                const auto& g = geometries[static_cast<size_t>(rep) % 3];
                test::HeadlessGame fast_h{""}, ref_h{""};
                set_geometry(fast_h.game.tiles, g[0], g[1]);
                set_geometry(ref_h.game.tiles, g[0], g[1]);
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
                    }
                    for (Game* game : {&fast_h.game, &ref_h.game}) {
                        WorldObject& o = create_object(*game, 0);
                        o.TileX = x;
                        o.TileY = y;
                    }
                }
                ++lists;
                const int passes = std::max(n, 2) + 1;
                for (int pass = 0; pass < passes; ++pass) {
                    sort_objects(fast_h.game);
                    test::reference_sort_objects(ref_h.game.objects, ref_h.game.tiles);
                    std::vector<int32_t> fast, ref;
                    for (const ObjectNode* p = fast_h.game.objects.head; p != nullptr; p = p->next) fast.push_back(p->id);
                    for (const ObjectNode* p = ref_h.game.objects.head; p != nullptr; p = p->next) ref.push_back(p->id);
                    ASSERT_EQ(fast, ref) << names[shape] << " n=" << n << " rep=" << rep << " pass " << pass + 1;
                    expect_well_linked(fast_h.game.objects);
                }
                // n records are in full order after at most n - 1 passes.
                std::vector<int32_t> keys;
                for (const ObjectNode* p = fast_h.game.objects.head; p != nullptr; p = p->next)
                    keys.push_back(depth_key(fast_h.game, p->object));
                EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << names[shape] << " n=" << n;
            }
        }
    }
    EXPECT_EQ(lists, 6 * 14 * 3);
}

// The pass keeps the order it left for the next one; between passes the list
// grows, is relinked by hand and its records move. Every pass must still give
// the plain pass's order.
TEST(OrderingReference, SameOrderWhenTheListChangesBetweenPasses) {
    std::mt19937 rng(99);
    test::HeadlessGame fast_h{""}, ref_h{""};
    set_geometry(fast_h.game.tiles, 64, 32);
    set_geometry(ref_h.game.tiles, 64, 32);
    auto add_both = [&] {
        const int32_t x = static_cast<int32_t>(rng() % 40), y = static_cast<int32_t>(rng() % 40);
        for (Game* game : {&fast_h.game, &ref_h.game}) {
            WorldObject& o = create_object(*game, 0);
            o.TileX = x;
            o.TileY = y;
        }
    };
    for (int i = 0; i < 20; ++i) add_both();
    for (int step = 0; step < 200; ++step) {
        const size_t n = fast_h.game.objects.size();
        switch (rng() % 4) {
            case 0: add_both(); break;
            case 1: {  // two places of the list exchanged by hand
                const size_t a = rng() % n, b = rng() % n;
                for (Game* game : {&fast_h.game, &ref_h.game}) {
                    ObjectList& l = game->objects;
                    std::vector<ObjectNode*> nodes;
                    for (ObjectNode* p = l.head; p != nullptr; p = p->next) nodes.push_back(p);
                    std::swap(nodes[a], nodes[b]);
                    for (size_t i = 0; i < nodes.size(); ++i) {
                        nodes[i]->prev = i > 0 ? nodes[i - 1] : nullptr;
                        nodes[i]->next = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
                    }
                    l.head = nodes.front();
                    l.tail = nodes.back();
                }
                break;
            }
            case 2: {  // a record walks off
                const size_t a = rng() % n;
                const int32_t x = static_cast<int32_t>(rng() % 40);
                for (Game* game : {&fast_h.game, &ref_h.game}) game->objects.store[a].object.TileX = x;
                break;
            }
            default: break;
        }
        sort_objects(fast_h.game);
        test::reference_sort_objects(ref_h.game.objects, ref_h.game.tiles);
        std::vector<int32_t> fast, ref;
        for (const ObjectNode* p = fast_h.game.objects.head; p != nullptr; p = p->next) fast.push_back(p->id);
        for (const ObjectNode* p = ref_h.game.objects.head; p != nullptr; p = p->next) ref.push_back(p->id);
        ASSERT_EQ(fast, ref) << "step " << step;
        expect_well_linked(fast_h.game.objects);
    }
}

}  // namespace
}  // namespace kw
