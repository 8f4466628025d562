// Object records, the object list and the per-frame object pass.
#include "objects/object_list.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/config.h"
#include "objects/construction.h"
#include "objects/movement.h"
#include "objects/object_drawing.h"
#include "objects/object_layer.h"

namespace kw {

WorldObject& create_object(ObjectLayer& game, int32_t kind) {
    ObjectList& list = game.objects;
    ObjectNode& node = list.store.emplace_back();
    node.id = static_cast<int32_t>(list.store.size() - 1);
    node.object.Kind = kind;
    node.prev = list.tail;
    if (list.tail != nullptr) {
        list.tail->next = &node;
    } else {
        list.head = &node;
    }
    list.tail = &node;
    return node.object;
}

void set_start_values(const ObjectLayer& game, WorldObject& object, int32_t tile_x, int32_t tile_y) {
    object.State = state_idle;
    object.ToBuild[0] = BuildEntry::none();
    for (int32_t i = 1; i < build_queue_length; ++i) object.ToBuild[i] = BuildEntry::empty();
    object.BuildStart = -1;
    object.Anim = standing_anim;
    object.TileX = tile_x;
    object.TileY = tile_y;
    put_on_tile_centre(game.tiles, object);  // the unit foot point, whatever the kind's speed
    object.TargetX = tile_x;
    object.TargetY = tile_y;
}

void create_start_objects(ObjectLayer& game) {
    WorldObject* first = nullptr;
    for (const StartTile& tile : start_tiles) {
        WorldObject& object = create_object(game, 0);
        set_start_values(game, object, tile.x, tile.y);
        if (first == nullptr) first = &object;
    }
    issue_order(game, select_order(object_id(game.objects, first)));
}

static_assert(std::is_standard_layout_v<ObjectNode> && offsetof(ObjectNode, object) == 0);

ObjectNode* node_of(WorldObject* object) {
    // The record is the first member of its node.
    return reinterpret_cast<ObjectNode*>(object);
}

const ObjectNode* node_of(const WorldObject* object) {
    return reinterpret_cast<const ObjectNode*>(object);
}

const WorldObject* object_by_id(const ObjectList& list, int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= list.store.size()) return nullptr;
    return &list.store[static_cast<size_t>(id)].object;
}

WorldObject* object_by_id(ObjectList& list, int32_t id) {
    return const_cast<WorldObject*>(object_by_id(std::as_const(list), id));
}

int32_t object_id(const ObjectList&, const WorldObject* object) {
    if (object == nullptr) return -1;
    return node_of(object)->id;
}

const ObjectType* kind_of(const ObjectLayer& game, const WorldObject& object) { return kind_at(game.kinds, object.Kind); }

bool is_mobile(const ObjectLayer& game, const WorldObject& object) {
    const ObjectType* kind = kind_of(game, object);
    return kind != nullptr && !is_building(*kind);
}

void run_object_rule(ObjectLayer& game, WorldObject& object) {
    const bool mobile = is_mobile(game, object);
    if (object.Stepping == 0 && object.State != state_building && mobile) {
        route_rule(game, object);
    } else if (object.Stepping == 1 && object.State != state_building && mobile) {
        step_rule(game, object);
    } else if (object.Stepping == 0 && object.State == state_building) {
        build_rule(game, object);
    }
}

namespace {

// True when the list runs exactly through `order`, taking on the records
// appended at the tail since.
bool still_in_order(const ObjectList& list, std::vector<ObjectNode*>& order) {
    if (order.empty() || order.size() > list.size() || order.front() != list.head || order.front()->prev != nullptr)
        return false;
    for (size_t i = 0; i + 1 < order.size(); ++i)
        if (order[i]->next != order[i + 1]) return false;
    for (ObjectNode* node = order.back()->next; node != nullptr; node = node->next) {
        if (order.size() >= list.size()) return false;  // a list longer than its records: not ours
        order.push_back(node);
    }
    return order.back() == list.tail && order.size() == list.size();
}

}  // namespace

std::vector<ObjectNode*>& nodes_in_order(ObjectList& list) {
    std::vector<ObjectNode*>& order = list.last_order;
    if (!still_in_order(list, order)) {
        order.clear();
        order.reserve(list.size());
        for (ObjectNode* node = list.head; node != nullptr; node = node->next) order.push_back(node);
    }
    return order;
}

namespace {

// The path questions the route rules of an object pass would ask now.
std::vector<PathQuestion> route_questions(ObjectLayer& game) {
    std::vector<PathQuestion> questions;
    for (const ObjectNode* node : nodes_in_order(game.objects)) {
        const WorldObject& o = node->object;
        if (o.Stepping == 0 && o.State != state_building && (o.TargetX != o.TileX || o.TargetY != o.TileY) &&
            is_mobile(game, o))
            questions.push_back({o.TileX, o.TileY, o.TargetX, o.TargetY});
    }
    return questions;
}

}  // namespace

void start_route_questions(ObjectLayer& game) {
    start_path_steps(game.map_grid, game.path, route_questions(game));
}

void object_pass(ObjectLayer& game) {
    // The path questions of this pass's route rules, asked ahead in one go.
    prepare_path_steps(game.map_grid, game.path, route_questions(game));

    // The records in list order, then those that finished constructions
    // append at the tail during the pass: they are visited in this same pass.
    const auto visit = [&game](ObjectNode* node) {
        run_object_rule(game, node->object);
        draw_object(game, node->object);
    };
    std::vector<ObjectNode*>& order = nodes_in_order(game.objects);
    const size_t known = order.size();
    for (size_t i = 0; i < known; ++i) visit(order[i]);
    for (ObjectNode* node = known > 0 ? order[known - 1]->next : game.objects.head; node != nullptr; node = node->next)
        visit(node);
    if (game.objects.head != nullptr) finish_object_drawing(game);
}

}  // namespace kw
