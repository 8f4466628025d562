// Object records, the object list in drawing order, and the object pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "objects/ordering.h"
#include "path/wave.h"
#include "platform/record_memory.h"

namespace kw {

struct ObjectLayer;
struct ObjectType;

// One ToBuild entry: a kind, or one of the two markers. "None" (-1) is what an
// order that was cleared or a new record holds; "empty" (0) is a slot that was
// never filled or that the queue advance left behind.
struct BuildEntry {
    int32_t code = 0;  // -1 none, 0 empty, k + 1 for kind k
    static constexpr BuildEntry none() { return {-1}; }
    static constexpr BuildEntry empty() { return {0}; }
    static constexpr BuildEntry of(int32_t kind) { return {kind + 1}; }
    constexpr bool holds_kind() const { return code > 0; }
    constexpr bool is_none() const { return code == -1; }
    constexpr int32_t kind() const { return code - 1; }
    friend constexpr bool operator==(BuildEntry a, BuildEntry b) { return a.code == b.code; }
};

inline constexpr int32_t build_queue_length = 12;

enum ObjectState : int32_t { state_idle = 0, state_travelling = 1, state_building = 2 };

// One unit or building: forty 32-bit fields.
struct WorldObject {
    int32_t Kind;  // index into object_kinds
    int32_t State;
    BuildEntry ToBuild[build_queue_length];
    int32_t BuildStart;
    int32_t BuildTime[build_queue_length];
    int32_t Anim;
    int32_t Frame;
    int32_t FrameStart;
    int32_t TileX;
    int32_t TileY;
    float OffsetX;
    float OffsetY;
    int32_t StepDir;
    int32_t TargetX;
    int32_t TargetY;
    int32_t StepX;
    int32_t StepY;
    int32_t Stepping;
};
static_assert(sizeof(WorldObject) == 40 * 4);

struct ObjectNode;

// A link of the object list (a node's prev or next, the list's head or
// tail). It reads as the node it points to; only the list writes it, and
// every write but an append at the tail moves the list's link count, so that
// the order the list keeps cannot outlive a change of its links.
class ObjectLink {
public:
    ObjectLink() = default;
    ObjectLink(const ObjectLink&) = delete;
    ObjectLink& operator=(const ObjectLink&) = delete;
    operator ObjectNode*() const { return to_; }
    ObjectNode* operator->() const { return to_; }

private:
    friend struct ObjectList;
    ObjectLink(ObjectLink&& other) noexcept : to_(other.to_) {}
    ObjectLink& operator=(ObjectLink&& other) noexcept {
        to_ = other.to_;
        return *this;
    }
    ObjectNode* to_ = nullptr;
};

// A list node; the record inside never moves once created.
struct ObjectNode {
    WorldObject object{};
    ObjectLink prev;
    ObjectLink next;
    int32_t id = 0;  // creation index from 0
};

struct ObjectList {
    // Creation order; stable addresses. The records are read in drawing
    // order, far from this one, so they lie on huge pages.
    using Store = std::deque<ObjectNode, RecordAllocator<ObjectNode>>;
    Store store;
    ObjectLink head;
    ObjectLink tail;
    size_t size() const { return store.size(); }

    // Points a link of this list's nodes (or the list's head or tail) at `to`.
    void set_link(ObjectLink& link, ObjectNode* to) {
        link.to_ = to;
        ++link_changes;
    }
    // Links `node` in after the tail. The order kept stays the front of the
    // list, and nodes_in_order takes on what was appended.
    void append(ObjectNode& node);
    // Links the list through `order` (every node of the list once), which
    // becomes the order kept.
    void relink(const std::vector<ObjectNode*>& order);
    // Links the list through `order` (every node of the list once) where it
    // changed: place i where changed[i], changed[i + 1] or changed[i + 2] is
    // set (changed[i + 1] stands for place i itself), each in its own node,
    // in parts on the worker crew. `order` becomes the order kept.
    void relink_places(const std::vector<ObjectNode*>& order, const std::vector<uint8_t>& changed);
    // True when the order kept is the front of the list as it is now.
    bool order_current() const { return !last_order.empty() && order_stamp == link_changes; }
    // Declares last_order the front of the list as it is now; the caller has
    // just linked it so.
    void keep_order() { order_stamp = link_changes; }
    // Drops the order kept: the next nodes_in_order walks the list.
    void forget_order() {
        last_order.clear();
        order_stamp = UINT64_MAX;
    }

    ObjectList() = default;
    ObjectList(ObjectList&&) = default;
    ObjectList& operator=(ObjectList&&) = default;

    // The nodes in list order as last seen (see nodes_in_order).
    std::vector<ObjectNode*> last_order;
    // The ordering pass's scratch, and K(c) for small c under the tile
    // geometry it was made for.
    OrderingScratch sort_scratch;
    std::vector<int32_t> depth_terms;
    uint32_t depth_terms_geometry[3] = {0, 0, 0};

private:
    uint64_t link_changes = 0;  // writes of a link but appends
    uint64_t order_stamp = UINT64_MAX;  // link_changes when last_order was the list's order
};

// A frame's reading of the list before the map is drawn, in list order: the
// path questions the route rules would ask, and for each place the index of
// its question, counted from the first of its part of the list
// (depth_keys_a_part places), or -1. The depth keys go to the ordering
// pass's scratch.
struct ListReading {
    std::vector<PathQuestion> questions;
    std::vector<int32_t> asked;
    std::vector<uint32_t> part_start;  // index of each part's first question
};

// The list's nodes in list order: the order kept, with the records appended
// at the tail since taken on, or, when a link was written since, made again
// by walking the list.
std::vector<ObjectNode*>& nodes_in_order(ObjectList& list);

// Appends a zero record of the kind at the tail; returns it so the caller can
// set the starting values.
WorldObject& create_object(ObjectLayer& game, int32_t kind);
// The starting values of a new record on tile (x, y): idle, no order, the
// wait animation, standing on the tile's centre (the unit foot point) with
// its own tile as target. A building's foot point and a produced object's
// target are set by its creator afterwards.
void set_start_values(const ObjectLayer& game, WorldObject& object, int32_t tile_x, int32_t tile_y);
// The three start-up objects; the first becomes the selected one.
void create_start_objects(ObjectLayer& game);
// The record with that creation index, or null.
WorldObject* object_by_id(ObjectList& list, int32_t id);
const WorldObject* object_by_id(const ObjectList& list, int32_t id);
// Creation index of a record of the list.
int32_t object_id(const ObjectList& list, const WorldObject* object);
bool is_mobile(const ObjectLayer& game, const WorldObject& object);
// The node that holds a record of the list.
ObjectNode* node_of(WorldObject* object);
const ObjectNode* node_of(const WorldObject* object);
// The record's kind, or null when Kind is not an index into object_kinds.
const ObjectType* kind_of(const ObjectLayer& game, const WorldObject& object);
// The object's rule of this frame: the route rule for a unit standing on a
// tile, the step rule for one between tiles, the build rule for a builder at
// work; none otherwise.
void run_object_rule(ObjectLayer& game, WorldObject& object);
// Visits every object in list order: its rule, then drawing and selection.
void object_pass(ObjectLayer& game);
// Starts working out the path questions of the next object pass on worker
// threads, so that the pass finds them ready; the pass gives the same
// results with or without this.
void start_route_questions(ObjectLayer& game);
// Works out now, before a session's first frame, what the route rules of its
// first object pass will ask: a start-up or a load pays for the distance
// fields and routes of the units already on their way, not the first frame.
// Answers are the same with or without it.
void ready_route_questions(ObjectLayer& game);

// A frame with the list read once: read_list_ahead reads every record's
// depth key and route question and starts the path searches as
// start_route_questions does; nothing may change a record or a link until
// sort_objects_as_read has ordered the list on those keys and
// object_pass_as_read has asked those questions in the new order. The three
// give what start_route_questions, sort_objects and object_pass give.
void read_list_ahead(ObjectLayer& game);
void sort_objects_as_read(ObjectLayer& game);
void object_pass_as_read(ObjectLayer& game);
// The path questions the route rules of an object pass would ask now, in
// list order; and those of the frame's reading in the order the ordering
// pass left, which object_pass_as_read asks (the same, read once).
std::vector<PathQuestion> route_questions(ObjectLayer& game);
std::vector<PathQuestion> questions_as_read(ObjectLayer& game);

}  // namespace kw
