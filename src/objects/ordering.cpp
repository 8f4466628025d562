// Draw ordering: depth keys and the once-per-frame ordering pass.
//
// The pass is the engine's incremental exchange pass: for each record c taken
// in turn, the smallest key behind it is brought to c's place by a chain of
// exchanges, and the pass then continues after the place where c ended up.
// The records it skips that way are what leaves a pass partly ordered, and
// click priority follows the drawing order, so every pass must give exactly
// the order that the plain form of the pass gives (tests/support keeps that
// form as the oracle).
//
// The plain form re-reads every record behind c for every c. Here the pass
// runs on an array snapshot of the list with the keys worked out once (they
// depend only on TileX/TileY, which nothing changes during the pass), and a
// tree of minima over the array positions finds each exchange partner
// directly: the partner of the candidate at i is the first position behind
// the previous partner whose key is strictly below the candidate's key. On a
// nearly ordered list almost every c costs a single O(log n) look-up.
#include "objects/ordering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "objects/object_layer.h"
#include "objects/object_list.h"
#include "world/tiles.h"

namespace kw {

int32_t depth_term(const TileSet& tiles, int32_t c) {
    const float v = static_cast<float>(static_cast<double>(c) * static_cast<double>(tiles.tile_edge));
    const float p = static_cast<float>(static_cast<double>(v) * static_cast<double>(v));
    const double s = std::sqrt(static_cast<double>(p) / (static_cast<double>(tiles.tile_aspect_squared) + 1.0));
    return round_half_even(static_cast<double>(tiles.tile_aspect) * s);
}

int32_t depth_key(const TileSet& tiles, const WorldObject& object) {
    return wrap_add(depth_term(tiles, object.TileX), depth_term(tiles, object.TileY));
}

int32_t depth_key(const ObjectLayer& game, const WorldObject& object) { return depth_key(game.tiles, object); }

void swap_objects(ObjectNode* a, ObjectNode* b) {
    ObjectNode* pa = a->prev;
    ObjectNode* na = a->next;
    ObjectNode* pb = b->prev;
    ObjectNode* nb = b->next;
    if (pa != nullptr) pa->next = b;
    if (nb != nullptr) nb->prev = a;
    if (na == b) {
        a->prev = b;
        a->next = nb;
        b->prev = pa;
        b->next = a;
    } else {
        na->prev = b;
        pb->next = a;
        a->prev = pb;
        a->next = nb;
        b->prev = pa;
        b->next = na;
    }
}

namespace {

// Minima over array positions; answers the first position at or after a
// start whose key is strictly below a bound.
class MinTree {
public:
    explicit MinTree(const std::vector<int32_t>& keys) {
        leaves_ = 1;
        while (leaves_ < keys.size()) leaves_ *= 2;
        mins_.assign(2 * leaves_, INT32_MAX);  // padding never lies below a bound
        for (size_t i = 0; i < keys.size(); ++i) mins_[leaves_ + i] = keys[i];
        for (size_t n = leaves_ - 1; n >= 1; --n) mins_[n] = std::min(mins_[2 * n], mins_[2 * n + 1]);
    }

    void set(size_t position, int32_t key) {
        size_t n = leaves_ + position;
        mins_[n] = key;
        for (n /= 2; n >= 1; n /= 2) mins_[n] = std::min(mins_[2 * n], mins_[2 * n + 1]);
    }

    // First position >= from with a key < bound, or SIZE_MAX. Walks up from
    // the leaf at `from` over the subtrees to its right, nearest first, and
    // down into the first whose minimum lies below the bound: on a nearly
    // ordered list most questions find nothing, after a walk up of at most
    // the tree's height.
    size_t first_below(size_t from, int32_t bound) const {
        if (from >= leaves_) return SIZE_MAX;
        size_t n = leaves_ + from;
        while (mins_[n] >= bound) {
            while (n & 1) {  // a right child: its right neighbours hang off an ancestor
                if (n == 1) return SIZE_MAX;
                n >>= 1;
            }
            ++n;
        }
        while (n < leaves_) n = mins_[2 * n] < bound ? 2 * n : 2 * n + 1;
        return n - leaves_;
    }

private:
    size_t leaves_ = 1;
    std::vector<int32_t> mins_;
};

}  // namespace

void sort_objects(ObjectList& list, const TileSet& tiles) {
    if (list.head == nullptr || list.head->next == nullptr) return;

    std::vector<ObjectNode*>& order = nodes_in_order(list);
    std::vector<int32_t> keys(order.size());
    for (size_t i = 0; i < order.size(); ++i) keys[i] = depth_key(tiles, order[i]->object);

    const size_t n = order.size();
    MinTree tree(keys);
    bool exchanged = false;
    size_t c = 0;
    while (c < n) {
        // The candidate stays at c's place; each exchange puts the old
        // candidate at the partner's place. Position c is never looked up
        // again in this pass, so only the partner's entry in the tree changes.
        size_t first_partner = SIZE_MAX;
        size_t scan = c;
        while ((scan = tree.first_below(scan + 1, keys[c])) != SIZE_MAX) {
            std::swap(order[c], order[scan]);
            std::swap(keys[c], keys[scan]);
            tree.set(scan, keys[scan]);
            if (first_partner == SIZE_MAX) first_partner = scan;
            exchanged = true;
        }
        // The record that was c went back to the first partner's place; the
        // pass goes on after it.
        c = first_partner == SIZE_MAX ? c + 1 : first_partner + 1;
    }
    if (!exchanged) return;

    for (size_t i = 0; i < n; ++i) {
        order[i]->prev = i > 0 ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
    }
    list.head = order.front();
    list.tail = order.back();
}

void sort_objects(ObjectLayer& game) { sort_objects(game.objects, game.tiles); }

}  // namespace kw
