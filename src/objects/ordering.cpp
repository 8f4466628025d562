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
// key may still lie ahead. On a list in near order those scans are short.
//
// When they add up to a few times the list's length (a list far from order,
// such as the creation order of a fresh game or a loaded one), the rest of
// the pass is done as one sweep. A candidate's scan is a record carried
// forward: at each position behind it, a record with a smaller key is taken
// up and the one carried is left there; at the end the candidate's place gets
// the record carried. Each scan touches a position only after every earlier
// candidate's scan has, so all scans can run in the same sweep, the oldest
// first at each position. The keys carried then never fall from older to
// newer candidate, and a record met at a position goes to the first carrier
// of a larger key, whose record goes to the first carrier of the next larger
// key, and so on; the record of the largest key comes out at the position.
// Grouped by key, that is: the record joins the back of its key's group,
// every group above it turns once (front to back), and the top group gives up
// its front. The turns are owed lazily (a count of records taken on below a
// key), so a position costs a few steps over the key ranks whatever the
// number of candidates.
//
// Where the next candidate starts: after the position where the newest one
// first takes up a record (the top group has one carrier then), or at once
// when the newest one will take up nothing. That is when the keys behind it
// that are smaller than its own number no more than the older carriers of
// the same key: the records carried by the older ones are the smallest of
// what they carry and meet, so what stays behind for the newest is the rest.

#include "objects/ordering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "objects/object_layer.h"
#include "objects/depth_terms.h"
#include "objects/object_list.h"
#include "platform/workers.h"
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

void swap_objects(ObjectList& list, ObjectNode* a, ObjectNode* b) {
    ObjectNode* pa = a->prev;
    ObjectNode* na = a->next;
    ObjectNode* pb = b->prev;
    ObjectNode* nb = b->next;
    if (pa != nullptr) list.set_link(pa->next, b);
    if (nb != nullptr) list.set_link(nb->prev, a);
    if (na == b) {
        list.set_link(a->prev, b);
        list.set_link(a->next, nb);
        list.set_link(b->prev, pa);
        list.set_link(b->next, a);
    } else {
        list.set_link(na->prev, b);
        list.set_link(pb->next, a);
        list.set_link(a->prev, pb);
        list.set_link(a->next, nb);
        list.set_link(b->prev, pa);
        list.set_link(b->next, na);
    }
}

namespace {

uint32_t float_bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

DepthTerms::DepthTerms(ObjectList& list, const TileSet& tiles) : table_(list.depth_terms), tiles_(tiles) {
    const uint32_t geometry[3] = {float_bits(tiles.tile_edge), float_bits(tiles.tile_aspect),
                                  float_bits(tiles.tile_aspect_squared)};
    if (!std::equal(geometry, geometry + 3, list.depth_terms_geometry)) {
        table_.clear();
        std::copy(geometry, geometry + 3, list.depth_terms_geometry);
    }
}

void DepthTerms::hold(int32_t c) {
    if (c < 0 || c >= depth_table_limit || static_cast<size_t>(c) < table_.size()) return;
    const size_t from = table_.size();
    table_.resize(std::max(static_cast<size_t>(c) + 1, std::min(2 * from, static_cast<size_t>(depth_table_limit))));
    for (size_t i = from; i < table_.size(); ++i) table_[i] = depth_term(tiles_, static_cast<int32_t>(i));
}

namespace {

// Counts of records by rank, with sums over the ranks below one.
class RankCounts {
public:
    RankCounts(std::vector<uint32_t>& tree, size_t ranks) : tree_(tree) { tree_.assign(ranks + 1, 0); }
    void add(uint32_t rank) {
        for (size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
    }
    uint32_t below(uint32_t rank) const {
        uint32_t sum = 0;
        for (size_t i = rank; i > 0; i &= i - 1) sum += tree_[i];
        return sum;
    }

private:
    std::vector<uint32_t>& tree_;
};

// The ranks that hold records, with the highest one below a rank.
class RankSet {
public:
    RankSet(std::vector<uint64_t> (&words)[2], size_t ranks) : low_(words[0]), high_(words[1]) {
        low_.assign(ranks / 64 + 1, 0);
        high_.assign(low_.size() / 64 + 1, 0);
    }
    void insert(uint32_t r) {
        low_[r / 64] |= uint64_t{1} << (r % 64);
        high_[r / 4096] |= uint64_t{1} << (r / 64 % 64);
    }
    void erase(uint32_t r) {
        uint64_t& word = low_[r / 64];
        word &= ~(uint64_t{1} << (r % 64));
        if (word == 0) high_[r / 4096] &= ~(uint64_t{1} << (r / 64 % 64));
    }
    // The highest rank below r in the set; it must have one.
    uint32_t highest_below(uint32_t r) const {
        const uint64_t in_word = low_[r / 64] & ((uint64_t{1} << (r % 64)) - 1);
        if (in_word != 0) return r / 64 * 64 + top_bit(in_word);
        size_t w = r / 64;  // the word to find is below w
        uint64_t group = high_[w / 64] & ((uint64_t{1} << (w % 64)) - 1);
        size_t g = w / 64;
        while (group == 0) group = high_[--g];
        w = g * 64 + top_bit(group);
        return static_cast<uint32_t>(w * 64 + top_bit(low_[w]));
    }

private:
    static uint32_t top_bit(uint64_t v) { return 63 - static_cast<uint32_t>(__builtin_clzll(v)); }
    std::vector<uint64_t>& low_;
    std::vector<uint64_t>& high_;
};

// A run's ring: records join at the back and leave at the front, and a turn
// takes the front to the back.
uint32_t& ring_at(CarriedRun& run, uint32_t i) { return run.ring[(run.head + i) & (run.ring.size() - 1)]; }

void ring_push(CarriedRun& run, uint32_t record) {
    if (run.size == run.ring.size()) {
        std::vector<uint32_t> wider(std::max<size_t>(4, 2 * run.ring.size()));
        for (uint32_t i = 0; i < run.size; ++i) wider[i] = ring_at(run, i);
        run.ring.swap(wider);
        run.head = 0;
    }
    ring_at(run, run.size) = record;
    ++run.size;
}

uint32_t ring_pop(CarriedRun& run) {
    const uint32_t record = ring_at(run, 0);
    ++run.head;
    --run.size;
    return record;
}

// k turns, by moving the fewer records: k from the front to the back or the
// rest the other way; a full ring only moves its head.
void ring_turn(CarriedRun& run, uint32_t k) {
    if (run.size == 0) return;
    k %= run.size;
    if (run.size == run.ring.size()) {
        run.head += k;
    } else if (k <= run.size / 2) {
        for (; k > 0; --k) {
            ring_at(run, run.size) = ring_at(run, 0);
            ++run.head;
        }
    } else {
        for (k = run.size - k; k > 0; --k) {
            --run.head;
            ring_at(run, 0) = ring_at(run, run.size);
        }
    }
}

// Dense ranks of keys[from..n) into s.ranks, and s.rank_start[r]: how many
// of those keys lie below rank r. Answers the number of ranks.
size_t rank_keys(OrderingScratch& s, size_t from) {
    const size_t n = s.keys.size(), m = n - from;
    const auto [lo, hi] = std::minmax_element(s.keys.begin() + static_cast<ptrdiff_t>(from), s.keys.end());
    const int64_t low = *lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(*hi) - low);
    s.ranks.resize(m);
    std::vector<uint32_t>& start = s.rank_start;
    size_t ranks = 0;
    if (span < 4 * static_cast<uint64_t>(m) + 1024) {
        // Keys close together (the usual case, keys are screen heights):
        // the rank of a key is the number of keys in use below it.
        start.assign(span + 1, 0);
        for (size_t i = from; i < n; ++i) start[static_cast<size_t>(s.keys[i] - low)] = 1;
        for (uint32_t& v : start) {
            const uint32_t used = v;
            v = static_cast<uint32_t>(ranks);
            ranks += used;
        }
        for (size_t i = from; i < n; ++i) s.ranks[i - from] = start[static_cast<size_t>(s.keys[i] - low)];
    } else {
        s.sorted_keys.assign(s.keys.begin() + static_cast<ptrdiff_t>(from), s.keys.end());
        std::sort(s.sorted_keys.begin(), s.sorted_keys.end());
        s.sorted_keys.erase(std::unique(s.sorted_keys.begin(), s.sorted_keys.end()), s.sorted_keys.end());
        ranks = s.sorted_keys.size();
        for (size_t i = from; i < n; ++i)
            s.ranks[i - from] = static_cast<uint32_t>(
                std::lower_bound(s.sorted_keys.begin(), s.sorted_keys.end(), s.keys[i]) - s.sorted_keys.begin());
    }
    start.assign(ranks + 1, 0);
    for (uint32_t r : s.ranks) ++start[r + 1];
    for (size_t r = 0; r < ranks; ++r) start[r + 1] += start[r];
    return ranks;
}

// The pass from candidate position `from` on, all candidates at once (see
// the file comment): one sweep over the positions with the records the
// candidates carry, grouped by key.
void sweep_rest(std::vector<uint32_t>& order, OrderingScratch& s, size_t from) {
    const size_t n = order.size(), m = n - from;
    const size_t ranks = rank_keys(s, from);
    RankCounts taken(s.taken_below, ranks);  // records taken on below each rank
    RankCounts seen(s.seen_below, ranks);    // records swept so far
    size_t seen_count = 0;
    RankSet occupied(s.occupied, ranks);
    s.runs.resize(std::max(s.runs.size(), ranks));
    for (size_t r = 0; r < ranks; ++r) s.runs[r].size = 0;
    s.candidates.clear();

    // A run's turns: once for every record taken on below its key since it
    // was last looked at.
    const auto catch_up = [&](uint32_t r) -> CarriedRun& {
        CarriedRun& run = s.runs[r];
        const uint32_t now = taken.below(r);
        ring_turn(run, now - run.stamp);
        run.stamp = now;
        return run;
    };
    // A record joins the back of its key's run.
    const auto join = [&](uint32_t r, uint32_t record) {
        CarriedRun& run = catch_up(r);
        if (run.size == 0) occupied.insert(r);
        ring_push(run, record);
    };
    // A candidate at i carrying a record of rank r, with `equal` older
    // candidates carrying that same key: it exchanges nothing when no more
    // than `equal` records behind i have a smaller key.
    const auto stays = [&](size_t i, uint32_t r, size_t equal) {
        for (; seen_count <= i; ++seen_count) seen.add(s.ranks[seen_count]);
        return s.rank_start[r] - seen.below(r) <= equal;
    };

    constexpr uint32_t none = UINT32_MAX;
    uint32_t top = none;  // the highest key carried
    bool candidate = true;
    for (size_t i = 0; i < m; ++i) {
        const size_t p = from + i;
        const uint32_t record = order[p];
        const uint32_t r = s.ranks[i];
        if (top == none || r >= top) {
            // Nothing carried is larger: the record passes every candidate.
            if (candidate) {
                const size_t equal = top == r ? s.runs[r].size : 0;
                join(r, record);
                top = r;
                s.candidates.push_back(static_cast<uint32_t>(p));
                candidate = stays(i, r, equal);
            }
            continue;
        }
        // The record goes to the first run of a larger key, whose front goes
        // on to the next larger key, and so on: every run above r turns once
        // but the top one, whose front comes out here (or, at a candidate,
        // is carried by it, the top run's turn).
        CarriedRun& top_run = catch_up(top);
        taken.add(r);
        top_run.stamp = taken.below(top);
        const size_t top_size = top_run.size;
        join(r, record);
        if (candidate) {
            ring_turn(top_run, 1);
            s.candidates.push_back(static_cast<uint32_t>(p));
            candidate = stays(i, top, top_size - 1);
            continue;
        }
        order[p] = ring_pop(top_run);
        if (top_run.size == 0) {
            occupied.erase(top);
            top = occupied.highest_below(top);  // r's run at least
        }
        // The newest candidate's first exchange: the next position is a
        // candidate.
        candidate = top_size == 1;
    }

    // Each candidate's place takes what it carries at the end: the smallest
    // keys to the first places.
    size_t k = 0;
    for (size_t r = 0; r < ranks; ++r) {
        CarriedRun& run = s.runs[r];
        if (run.size == 0) continue;
        catch_up(static_cast<uint32_t>(r));
        for (uint32_t t = 0; t < run.size; ++t) order[s.candidates[k++]] = ring_at(run, t);
        run.size = 0;
    }
    // The groups keep their room for the next sweep, unless they hold more
    // than a few times this list's records between them.
    size_t kept = 0;
    for (const CarriedRun& run : s.runs) kept += run.ring.size();
    if (kept > 4 * m + 1024)
        for (CarriedRun& run : s.runs) std::vector<uint32_t>().swap(run.ring);
}

}  // namespace

namespace {

size_t usual_scan_budget(const ObjectList& list) { return 4 * list.size() + 256; }

}  // namespace

void sort_objects(ObjectList& list, const TileSet& tiles) { sort_objects(list, tiles, usual_scan_budget(list)); }

void sort_on_keys(ObjectList& list) { sort_on_keys(list, usual_scan_budget(list)); }

void sort_objects(ObjectList& list, const TileSet& tiles, size_t scan_budget) {
    list.sort_scratch.exchanged = false;
    if (list.head == nullptr || list.head->next == nullptr) return;
    std::vector<ObjectNode*>& order = nodes_in_order(list);
    std::vector<int32_t>& keys = list.sort_scratch.keys;
    keys.resize(order.size());
    DepthTerms term(list, tiles);
    // The keys in parts of the list on the worker crew. The records lie
    // anywhere in memory: the ones a few places ahead are asked for early.
    const size_t parts = (order.size() + depth_keys_a_part - 1) / depth_keys_a_part;
    std::vector<int32_t> largest(parts, -1);
    const auto key_part = [&](int32_t k) {
        const size_t first = static_cast<size_t>(k) * depth_keys_a_part;
        const size_t end = std::min(order.size(), first + depth_keys_a_part);
        int32_t most = -1;
        for (size_t i = first; i < end; ++i) {
            if (i + 16 < end) __builtin_prefetch(&order[i + 16]->object.TileX);
            keys[i] = term.key(order[i]->object, most);
        }
        largest[static_cast<size_t>(k)] = most;
    };
    run_tasks(static_cast<int32_t>(parts), key_part);
    term.hold(*std::max_element(largest.begin(), largest.end()));
    sort_on_keys(list, scan_budget);
}

void sort_on_keys(ObjectList& list, size_t scan_budget) {
    OrderingScratch& s = list.sort_scratch;
    s.exchanged = false;
    std::vector<ObjectNode*>& order = nodes_in_order(list);
    const size_t n = order.size();
    std::vector<int32_t>& keys = s.keys;
    // No key with a smaller one behind it: the pass exchanges nothing.
    if (n < 2 || keys.size() != n || std::is_sorted(keys.begin(), keys.end())) return;

    std::vector<int32_t>& below = s.suffix_min;  // below[i]: the least key at or behind i
    below.resize(n + 1);
    below[n] = INT32_MAX;
    for (size_t i = n; i-- > 0;) below[i] = std::min(keys[i], below[i + 1]);

    // The pass moves the places the records had (from[i]: where the record
    // now at i stood before the pass), and the nodes follow at the end.
    std::vector<uint32_t>& from = s.from;
    from.resize(n);
    for (size_t i = 0; i < n; ++i) from[i] = static_cast<uint32_t>(i);
    const bool scans_only = scan_budget == SIZE_MAX;
    std::vector<uint32_t>& moved = s.moved;  // places the scans exchanged
    moved.clear();
    size_t swept_from = n;  // the sweep put every place from here on
    // The scans read the arrays through plain pointers and carry the key and
    // place at c, so that a scan over records it leaves alone is loads and
    // compares only (stores into `moved` could otherwise be the keys').
    int32_t* const key = keys.data();
    uint32_t* const place = from.data();
    const int32_t* const least = below.data();
    size_t c = 0;
    while (c < n) {
        if (key[c] <= least[c + 1]) {
            ++c;
            continue;
        }
        if (scan_budget == 0) {
            sweep_rest(from, s, c);
            swept_from = c;
            break;
        }
        // The candidate stays at c's place; each exchange puts the old
        // candidate at the partner's place.
        size_t first_partner = SIZE_MAX;
        int32_t key_c = key[c];
        uint32_t place_c = place[c];
        for (size_t j = c + 1; j < n && least[j] < key_c; ++j) {
            if (scan_budget > 0 && !scans_only) --scan_budget;
            if (key[j] < key_c) {
                std::swap(place_c, place[j]);
                std::swap(key_c, key[j]);
                if (first_partner == SIZE_MAX) {
                    first_partner = j;
                    moved.push_back(static_cast<uint32_t>(c));
                }
                moved.push_back(static_cast<uint32_t>(j));
            }
        }
        key[c] = key_c;
        place[c] = place_c;
        // The record that was c went back to the first partner's place; the
        // pass goes on after it.
        c = first_partner == SIZE_MAX ? c + 1 : first_partner + 1;
    }
    if (moved.empty() && swept_from == n) return;
    s.exchanged = true;

    // The nodes to their new places; only the places that changed and their
    // neighbours are linked anew.
    s.before.assign(order.begin(), order.end());
    std::vector<uint8_t>& changed = s.changed;
    changed.assign(n + 2, 0);  // place i at i + 1, with a place of room on either side
    for (const uint32_t i : moved) {
        order[i] = s.before[from[i]];
        changed[i + 1] = 1;
    }
    for (size_t i = swept_from; i < n; ++i) order[i] = s.before[from[i]];
    std::fill(changed.begin() + static_cast<ptrdiff_t>(swept_from) + 1, changed.end() - 1, 1);
    list.relink_places(order, changed);
}

void sort_objects(ObjectLayer& game) {
    if (!game.platform.caches_on()) {
        // Nothing of the last pass is trusted: the order is read from the
        // links and every K(c) worked out again. The pass is the sweep from
        // the first record out of place on, so that a game played with the
        // caches off and on also holds the sweep against the scans.
        game.objects.forget_order();
        game.objects.depth_terms.clear();
        sort_objects(game.objects, game.tiles, 0);
        return;
    }
    sort_objects(game.objects, game.tiles);
}

}  // namespace kw
