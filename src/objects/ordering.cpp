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
// depend only on TileX/TileY, which nothing changes during the pass; K(c)
// comes from a table made once per tile geometry). Most frames the keys are
// already in order and the pass ends after that one check. Otherwise the
// suffix minima of the keys tell which candidates have nothing smaller behind
// them; exchanges only ever raise the keys behind the candidate, so minima
// taken before the pass stay a safe lower bound all through it. A candidate
// with a smaller key behind it scans forward while the bound says a smaller
// key may still lie ahead. On a list in near order those scans are short; when
// they add up to a few times the list's length (a list far from order, such
// as the creation order of a fresh game), the rest of the pass finds each
// exchange partner in a tree of minima over the positions: the partner of the
// candidate is the first position behind the previous partner whose
// key is strictly below the candidate's key.
#include "objects/ordering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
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
    explicit MinTree(const std::vector<int32_t>& keys) : keys_(keys) {
        leaves_ = 1;
        while (leaves_ < keys.size()) leaves_ *= 2;
        mins_.assign(2 * leaves_, INT32_MAX);  // padding never lies below a bound
        for (size_t i = 0; i < keys.size(); ++i) mins_[leaves_ + i] = keys[i];
        for (size_t n = leaves_ - 1; n >= 1; --n) mins_[n] = std::min(mins_[2 * n], mins_[2 * n + 1]);
    }

    // The key at `position` has changed in the keys vector; the minima above
    // it change only as far up as they differ.
    void set(size_t position) {
        size_t n = leaves_ + position;
        mins_[n] = keys_[position];
        for (n /= 2; n >= 1; n /= 2) {
            const int32_t m = std::min(mins_[2 * n], mins_[2 * n + 1]);
            if (m == mins_[n]) break;
            mins_[n] = m;
        }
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
    const std::vector<int32_t>& keys_;
    size_t leaves_ = 1;
    std::vector<int32_t> mins_;
};

}  // namespace

namespace {

uint32_t float_bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// K(c) for 0 <= c < depth_table_limit is kept in a table; larger or negative
// coordinates are worked out each time.
constexpr int32_t depth_table_limit = 1 << 16;

class DepthTerms {
public:
    DepthTerms(ObjectList& list, const TileSet& tiles) : table_(list.depth_terms), tiles_(tiles) {
        const uint32_t geometry[3] = {float_bits(tiles.tile_edge), float_bits(tiles.tile_aspect),
                                      float_bits(tiles.tile_aspect_squared)};
        if (!std::equal(geometry, geometry + 3, list.depth_terms_geometry)) {
            table_.clear();
            std::copy(geometry, geometry + 3, list.depth_terms_geometry);
        }
    }

    int32_t operator()(int32_t c) {
        if (c >= 0 && static_cast<size_t>(c) < table_.size()) return table_[static_cast<size_t>(c)];
        if (c < 0 || c >= depth_table_limit) return depth_term(tiles_, c);
        const size_t from = table_.size();
        table_.resize(std::max(static_cast<size_t>(c) + 1, std::min(2 * from, static_cast<size_t>(depth_table_limit))));
        for (size_t i = from; i < table_.size(); ++i) table_[i] = depth_term(tiles_, static_cast<int32_t>(i));
        return table_[static_cast<size_t>(c)];
    }

private:
    std::vector<int32_t>& table_;
    const TileSet& tiles_;
};

}  // namespace

void sort_objects(ObjectList& list, const TileSet& tiles) {
    if (list.head == nullptr || list.head->next == nullptr) return;

    std::vector<ObjectNode*>& order = nodes_in_order(list);
    const size_t n = order.size();
    std::vector<int32_t>& keys = list.sort_keys;
    keys.resize(n);
    DepthTerms term(list, tiles);
    for (size_t i = 0; i < n; ++i) {
        const WorldObject& o = order[i]->object;
        keys[i] = wrap_add(term(o.TileX), term(o.TileY));
    }
    // No key with a smaller one behind it: the pass exchanges nothing.
    if (std::is_sorted(keys.begin(), keys.end())) return;

    std::vector<int32_t>& below = list.sort_suffix_min;  // below[i]: the least key at or behind i
    below.resize(n + 1);
    below[n] = INT32_MAX;
    for (size_t i = n; i-- > 0;) below[i] = std::min(keys[i], below[i + 1]);

    size_t scan_budget = 4 * n + 256;
    std::optional<MinTree> tree;
    size_t first_changed = SIZE_MAX, last_changed = 0;
    size_t c = 0;
    while (c < n) {
        if (keys[c] <= below[c + 1]) {
            ++c;
            continue;
        }
        // The candidate stays at c's place; each exchange puts the old
        // candidate at the partner's place. Position c is never looked at
        // again in this pass, so only the partner's entry in the tree changes.
        size_t first_partner = SIZE_MAX;
        auto exchange = [&](size_t partner) {
            std::swap(order[c], order[partner]);
            std::swap(keys[c], keys[partner]);
            if (first_partner == SIZE_MAX) first_partner = partner;
            first_changed = std::min(first_changed, c);
            last_changed = std::max(last_changed, partner);
        };
        size_t j = c + 1;
        if (!tree) {
            while (j < n && below[j] < keys[c]) {
                if (scan_budget == 0) {
                    tree.emplace(keys);
                    break;
                }
                --scan_budget;
                if (keys[j] < keys[c]) exchange(j);
                ++j;
            }
        }
        if (tree) {
            for (size_t s; (s = tree->first_below(j, keys[c])) != SIZE_MAX; j = s + 1) {
                exchange(s);
                tree->set(s);
            }
        }
        // The record that was c went back to the first partner's place; the
        // pass goes on after it.
        c = first_partner == SIZE_MAX ? c + 1 : first_partner + 1;
    }
    if (first_changed > last_changed) return;

    // Only the stretch the exchanges touched is linked anew.
    for (size_t i = first_changed; i <= last_changed; ++i) {
        order[i]->prev = i > 0 ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
    }
    if (first_changed > 0) order[first_changed - 1]->next = order[first_changed];
    if (last_changed + 1 < n) order[last_changed + 1]->prev = order[last_changed];
    list.head = order.front();
    list.tail = order.back();
}

void sort_objects(ObjectLayer& game) {
    if (!game.platform.caches_on()) {
        // Nothing of the last pass is trusted: the order is read from the
        // links and every K(c) worked out again.
        game.objects.last_order.clear();
        game.objects.depth_terms.clear();
    }
    sort_objects(game.objects, game.tiles);
}

}  // namespace kw
