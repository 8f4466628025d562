// Draw ordering: the depth key and one ordering pass per frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw {

struct ObjectLayer;
struct TileSet;
struct WorldObject;
struct ObjectList;
struct ObjectNode;

// K(c): the screen height of a line of c tile edges.
int32_t depth_term(const TileSet& tiles, int32_t c);
int32_t depth_key(const TileSet& tiles, const WorldObject& object);
int32_t depth_key(const ObjectLayer& game, const WorldObject& object);
// Records carried by the sweep (ordering.cpp) that hold one key, in a ring,
// each as the place it had before the pass: `size` records from `head` on
// (positions taken modulo the ring's length, a power of two), with the turns
// owed to them since `stamp`.
struct CarriedRun {
    std::vector<uint32_t> ring;
    uint32_t head = 0;
    uint32_t size = 0;
    uint32_t stamp = 0;
};

// What the ordering pass keeps between passes so that it seldom allocates.
struct OrderingScratch {
    std::vector<int32_t> keys;        // keys in list order
    std::vector<int32_t> suffix_min;  // their suffix minima
    std::vector<int32_t> sorted_keys;
    std::vector<uint32_t> ranks;      // the sweep's keys as dense ranks
    std::vector<uint32_t> rank_start; // records of the swept stretch below each rank
    std::vector<uint32_t> taken_below;
    std::vector<uint32_t> seen_below;
    std::vector<uint64_t> occupied[2];
    std::vector<uint32_t> candidates;
    std::vector<uint32_t> moved;
    std::vector<uint8_t> changed;  // places to link anew
    std::vector<ObjectNode*> before;  // the list order before the pass
    // After a pass: whether it changed the order, and if so, where the record
    // at each place stood before it.
    bool exchanged = false;
    std::vector<uint32_t> from;
    std::vector<CarriedRun> runs;
};

// Exchanges the list positions of a and b (a before b); head and tail are
// fixed up by the caller.
void swap_objects(ObjectList& list, ObjectNode* a, ObjectNode* b);
// One ordering pass over the list.
void sort_objects(ObjectLayer& game);
void sort_objects(ObjectList& list, const TileSet& tiles);
// The same pass with its forward scans limited to about `scan_budget` record
// reads before the sweep does the rest; every budget gives the same order
// (0: the sweep from the first record out of place on; SIZE_MAX: scans only).
void sort_objects(ObjectList& list, const TileSet& tiles, size_t scan_budget);
// The pass on the keys already in list.sort_scratch.keys, which the caller
// worked out for the list in its order now (as depth_key gives them).
void sort_on_keys(ObjectList& list, size_t scan_budget);
void sort_on_keys(ObjectList& list);

}  // namespace kw
