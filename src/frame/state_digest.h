// Digests of the game state, one for each part, so that a replay that goes
// another way can say where: the objects, their build queues, the grid, the
// camera, and the selection with the command state and the panel.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/journal_format.h"

namespace kw {

struct Game;

enum class StatePart : int32_t { objects, queues, grid, camera, selection };
inline constexpr int32_t state_part_count = 5;
static_assert(state_part_count == static_cast<int32_t>(journal_digest_parts));
const char* state_part_name(StatePart part);

// What the digests keep from frame to frame: the grid's digest, taken
// again only when its layers changed, and the words a digest is taken of.
struct StateDigestCache {
    uint64_t tile_stamp = 0, blocked_stamp = 0;
    uint32_t grid = 0;
    bool grid_valid = false;
    std::vector<uint32_t> words;
};

// Every object in list order: kind, state, animation, tiles, offsets, steps.
uint32_t objects_digest(const Game& game, StateDigestCache& cache);
// Every object's build queue in list order: ToBuild, BuildTime, BuildStart.
uint32_t queues_digest(const Game& game, StateDigestCache& cache);
// The map's size, tile layer and blocked layer.
uint32_t grid_digest(const Game& game, StateDigestCache& cache);
// The view: camera and the tile under the mouse.
uint32_t camera_digest(const Game& game, StateDigestCache& cache);
// The selected object, command mode, chosen kind, target marker, path
// status, the menu's latch and the panel's note.
uint32_t selection_digest(const Game& game, StateDigestCache& cache);

FrameDigest state_digest(const Game& game, StateDigestCache& cache);

}  // namespace kw
