// K(c) for the ordering pass, from a table the list keeps.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/numbers.h"
#include "objects/object_list.h"
#include "objects/ordering.h"

namespace kw {

// K(c) for 0 <= c < depth_table_limit is kept in a table in the list, made
// for one tile geometry; larger or negative coordinates are worked out each
// time.
inline constexpr int32_t depth_table_limit = 1 << 16;

// Records a part of a walk that works out depth keys reads, in list order.
inline constexpr size_t depth_keys_a_part = 1024;

class DepthTerms {
public:
    // The list's table, emptied when it was made for another geometry.
    DepthTerms(ObjectList& list, const TileSet& tiles);

    // K(c), from the table where it holds c; the table is left alone, so
    // several threads may ask at once.
    int32_t operator()(int32_t c) const {
        if (c >= 0 && static_cast<size_t>(c) < table_.size()) return table_[static_cast<size_t>(c)];
        return depth_term(tiles_, c);
    }
    // The depth key of a record, and the largest of `most` and its
    // coordinates.
    int32_t key(const WorldObject& o, int32_t& most) const {
        most = std::max({most, o.TileX, o.TileY});
        return wrap_add((*this)(o.TileX), (*this)(o.TileY));
    }
    // Widens the table to hold c where c is below the limit.
    void hold(int32_t c);

private:
    std::vector<int32_t>& table_;
    const TileSet& tiles_;
};

}  // namespace kw
