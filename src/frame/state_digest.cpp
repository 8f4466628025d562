/*
 * Boils the game state down to one 32-bit number per part, so that two runs can be compared frame
 * by frame. Four parts gather their values as words in the shared cache.words, which each clears
 * first, and hash them with digest_of; the grid hashes its layers directly and keeps the result
 * under their stamps. Adding, dropping or reordering a value changes the digests, so they no
 * longer match those in journals already recorded.
 */
#include "frame/state_digest.h"

#include <cstring>

#include "base/hash.h"
#include "base/portable.h"
#include "frame/game.h"

namespace kw {

namespace {

// The words gathered, as a 32-bit digest.
uint32_t digest_of(const std::vector<uint32_t>& words) {
    const uint64_t h = hash64(words.data(), words.size() * sizeof(uint32_t));
    // Folds the upper half into the lower, so all 64 bits of the hash count.
    return static_cast<uint32_t>(h ^ (h >> 32));
}

void add(std::vector<uint32_t>& words, int32_t v) { words.push_back(static_cast<uint32_t>(v)); }
// Floats go in by their bits, so the slightest difference shows, even 0.0 against -0.0.
void add(std::vector<uint32_t>& words, float v) { words.push_back(kw::bit_cast<uint32_t>(v)); }

}  // namespace

const char* state_part_name(StatePart part) {
    switch (part) {
        case StatePart::objects: return "objects";
        case StatePart::queues: return "queues";
        case StatePart::grid: return "grid";
        case StatePart::camera: return "camera";
        case StatePart::selection: return "selection";
    }
    return "?";
}

uint32_t objects_digest(const Game& game, StateDigestCache& cache) {
    std::vector<uint32_t>& w = cache.words;
    w.clear();
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        const WorldObject& o = n->object;
        for (int32_t v : {n->id, o.Kind, o.State, o.Anim, o.Frame, o.FrameStart, o.TileX, o.TileY}) add(w, v);
        add(w, o.OffsetX);
        add(w, o.OffsetY);
        for (int32_t v : {o.StepDir, o.TargetX, o.TargetY, o.StepX, o.StepY, o.Stepping}) add(w, v);
    }
    return digest_of(w);
}

uint32_t queues_digest(const Game& game, StateDigestCache& cache) {
    std::vector<uint32_t>& w = cache.words;
    w.clear();
    for (const ObjectNode* n = game.objects.head; n != nullptr; n = n->next) {
        const WorldObject& o = n->object;
        // The id ties each queue to its object: equal queues that changed owners still give
        // another digest.
        add(w, n->id);
        for (const BuildEntry& e : o.ToBuild) add(w, e.code);
        for (int32_t t : o.BuildTime) add(w, t);
        add(w, o.BuildStart);
    }
    return digest_of(w);
}

uint32_t grid_digest(const Game& game, StateDigestCache& cache) {
    const MapGrid& m = game.map_grid;
    const uint64_t tiles = m.tile_stamp(), blocked = m.blocked_stamp();
    // The stamps must change with every write to their layer, or an old digest would be returned.
    // With the caches off the layers are hashed on every call.
    const bool kept = cache.grid_valid && cache.tile_stamp == tiles && cache.blocked_stamp == blocked;
    if (kept && game.platform.caches_on()) return cache.grid;
    const auto tile_layer = m.layer(layer_tile);
    const auto blocked_layer = m.layer(layer_blocked);
    // Width goes in the upper half and height in the lower, so 100 x 50 and 50 x 100 differ even
    // with equal cells. This value seeds the tile hash, which in turn seeds the blocked hash.
    const uint64_t size = (static_cast<uint64_t>(static_cast<uint32_t>(m.width)) << 32) | static_cast<uint32_t>(m.height);
    const uint64_t h = hash64(blocked_layer.data(), blocked_layer.size_bytes(),
                              hash64(tile_layer.data(), tile_layer.size_bytes(), size));
    cache.tile_stamp = tiles;
    cache.blocked_stamp = blocked;
    cache.grid = static_cast<uint32_t>(h ^ (h >> 32));
    cache.grid_valid = true;
    return cache.grid;
}

uint32_t camera_digest(const Game& game, StateDigestCache& cache) {
    std::vector<uint32_t>& w = cache.words;
    w.clear();
    add(w, game.camera.camera_x);
    add(w, game.camera.camera_y);
    add(w, game.view.mouse_tile_x);
    add(w, game.view.mouse_tile_y);
    return digest_of(w);
}

// The frame clock and the frame rate shown are left out: they follow from
// the clock readings the journal holds, and a part that changed every frame
// would cost its four bytes in every frame.
uint32_t selection_digest(const Game& game, StateDigestCache& cache) {
    const CommandState& c = game.commands;
    std::vector<uint32_t>& w = cache.words;
    w.clear();
    // The id stands in for the pointer, whose address would differ from run to run; -1 means
    // nothing is selected.
    add(w, c.selected_object != nullptr ? node_of(c.selected_object)->id : -1);
    for (int32_t v : {static_cast<int32_t>(c.command_mode), c.chosen_build_kind, c.target_tile_x, c.target_tile_y,
                      static_cast<int32_t>(c.selected_path_status), game.menu.menu_click_latch,
                      game.panel.notice_at})
        add(w, v);
    const std::string& notice = game.panel.notice;
    // Packs the text four bytes to a word, the last one filled up with zeros: "abcde" gives
    // "abcd", then "e" and three zeros. The length added below tells such filling from real zero
    // bytes.
    for (size_t i = 0; i < notice.size(); i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, notice.data() + i, std::min<size_t>(4, notice.size() - i));
        w.push_back(word);
    }
    add(w, static_cast<int32_t>(notice.size()));
    return digest_of(w);
}

FrameDigest state_digest(const Game& game, StateDigestCache& cache) {
    // The order must be that of StatePart, because differing_parts turns an index into a part's
    // name.
    return {objects_digest(game, cache), queues_digest(game, cache), grid_digest(game, cache),
            camera_digest(game, cache), selection_digest(game, cache)};
}

}  // namespace kw
