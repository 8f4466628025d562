// Object records, the object list and the per-frame object pass.
#include "objects/object_list.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/config.h"
#include "objects/construction.h"
#include "objects/depth_terms.h"
#include "objects/movement.h"
#include "objects/object_drawing.h"
#include "objects/object_layer.h"
#include "platform/workers.h"

namespace kw {

WorldObject& create_object(ObjectLayer& game, int32_t kind) {
    ObjectList& list = game.objects;
    ObjectNode& node = list.store.emplace_back();
    node.id = static_cast<int32_t>(list.store.size() - 1);
    node.object.Kind = kind;
    list.append(node);
    return node.object;
}

void ObjectList::append(ObjectNode& node) {
    node.prev.to_ = tail;
    node.next.to_ = nullptr;
    (tail != nullptr ? tail->next : head).to_ = &node;
    tail.to_ = &node;
}

void ObjectList::relink(const std::vector<ObjectNode*>& order) {
    relink_places(order, std::vector<uint8_t>(order.size() + 2, 1));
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

// Places a part of relink_places links.
constexpr size_t links_a_part = 1024;

}  // namespace

void ObjectList::relink_places(const std::vector<ObjectNode*>& order, const std::vector<uint8_t>& changed) {
    const size_t n = order.size();
    const auto link_part = [&](int32_t k) {
        const size_t first = static_cast<size_t>(k) * links_a_part, end = std::min(n, first + links_a_part);
        for (size_t i = first; i < end; ++i) {
            if ((changed[i] | changed[i + 1] | changed[i + 2]) == 0) continue;
            if (i + 16 < end) __builtin_prefetch(&order[i + 16]->prev, 1);
            ObjectNode& node = *order[i];
            node.prev.to_ = i > 0 ? order[i - 1] : nullptr;
            node.next.to_ = i + 1 < n ? order[i + 1] : nullptr;
        }
    };
    const size_t parts = (n + links_a_part - 1) / links_a_part;
    if (parts > 1) {
        run_tasks(static_cast<int32_t>(parts), link_part);
    } else if (parts == 1) {
        link_part(0);
    }
    ++link_changes;  // for all the parts' writes
    set_link(head, n > 0 ? order.front() : nullptr);
    set_link(tail, n > 0 ? order.back() : nullptr);
    if (&order != &last_order) last_order = order;
    keep_order();
}

std::vector<ObjectNode*>& nodes_in_order(ObjectList& list) {
    std::vector<ObjectNode*>& order = list.last_order;
    if (list.order_current()) {
        for (ObjectNode* node = order.back()->next; node != nullptr && order.size() < list.size(); node = node->next)
            order.push_back(node);
    } else {
        order.clear();
        order.reserve(list.size());
        for (ObjectNode* node = list.head; node != nullptr && order.size() < list.size(); node = node->next)
            order.push_back(node);
        if (!order.empty()) list.keep_order();
    }
    return order;
}

namespace {

// The list's nodes in list order; with the caches off the order kept is not
// trusted and the links are walked.
std::vector<ObjectNode*>& objects_in_order(ObjectLayer& game) {
    if (!game.platform.caches_on()) game.objects.forget_order();
    return nodes_in_order(game.objects);
}

// Asks for what the reading of the list looks at first in a record some
// places ahead: its tile (the depth key) and whether it steps (the route
// question); the two often lie on different lines.
void prefetch_reading(const ObjectNode* node) {
    __builtin_prefetch(&node->object.TileX);
    __builtin_prefetch(&node->object.Stepping);
}

// Whether the route rule of the record would ask a path question now.
bool asks_route(const ObjectLayer& game, const WorldObject& o) {
    return o.Stepping == 0 && o.State != state_building && (o.TargetX != o.TileX || o.TargetY != o.TileY) &&
           is_mobile(game, o);
}

PathQuestion route_question(const WorldObject& o) { return {o.TileX, o.TileY, o.TargetX, o.TargetY}; }

// The parts' questions one after another, in list order; the index of each
// part's first one into `start`.
std::vector<PathQuestion> in_list_order(const std::vector<std::vector<PathQuestion>>& parts,
                                        std::vector<uint32_t>& start) {
    start.clear();
    size_t total = 0;
    for (const std::vector<PathQuestion>& part : parts) {
        start.push_back(static_cast<uint32_t>(total));
        total += part.size();
    }
    std::vector<PathQuestion> questions;
    questions.reserve(total);
    for (const std::vector<PathQuestion>& part : parts) questions.insert(questions.end(), part.begin(), part.end());
    return questions;
}

}  // namespace

// Each part of the list's records gives its own questions on the worker
// crew, and they are put together in list order.
std::vector<PathQuestion> route_questions(ObjectLayer& game) {
    const std::vector<ObjectNode*>& order = objects_in_order(game);
    const size_t n = order.size();
    std::vector<std::vector<PathQuestion>> asked((n + depth_keys_a_part - 1) / depth_keys_a_part);
    run_tasks(static_cast<int32_t>(asked.size()), [&](int32_t k) {
        const size_t first = static_cast<size_t>(k) * depth_keys_a_part, end = std::min(n, first + depth_keys_a_part);
        for (size_t i = first; i < end; ++i) {
            if (i + 16 < end) prefetch_reading(order[i + 16]);
            const WorldObject& o = order[i]->object;
            if (asks_route(game, o)) asked[static_cast<size_t>(k)].push_back(route_question(o));
        }
    });
    std::vector<uint32_t> start;
    return in_list_order(asked, start);
}

void read_list_ahead(ObjectLayer& game) {
    ObjectList& list = game.objects;
    const std::vector<ObjectNode*>& order = objects_in_order(game);
    const size_t n = order.size();
    ListReading& r = game.reading;
    std::vector<int32_t>& keys = list.sort_scratch.keys;
    keys.resize(n);
    r.asked.resize(n);
    DepthTerms term(list, game.tiles);
    const size_t parts = (n + depth_keys_a_part - 1) / depth_keys_a_part;
    std::vector<std::vector<PathQuestion>> asked(parts);
    std::vector<int32_t> largest(parts, -1);
    run_tasks(static_cast<int32_t>(parts), [&](int32_t k) {
        const size_t first = static_cast<size_t>(k) * depth_keys_a_part, end = std::min(n, first + depth_keys_a_part);
        std::vector<PathQuestion>& mine = asked[static_cast<size_t>(k)];
        int32_t most = -1;
        for (size_t i = first; i < end; ++i) {
            if (i + 16 < end) prefetch_reading(order[i + 16]);
            const WorldObject& o = order[i]->object;
            keys[i] = term.key(o, most);
            r.asked[i] = -1;
            if (!asks_route(game, o)) continue;
            r.asked[i] = static_cast<int32_t>(mine.size());
            mine.push_back(route_question(o));
        }
        largest[static_cast<size_t>(k)] = most;
    });
    if (parts > 0) term.hold(*std::max_element(largest.begin(), largest.end()));
    r.questions = in_list_order(asked, r.part_start);
    start_path_steps(game.map_grid, game.path, r.questions);
}

void sort_objects_as_read(ObjectLayer& game) { sort_on_keys(game.objects); }

std::vector<PathQuestion> questions_as_read(ObjectLayer& game) {
    const OrderingScratch& s = game.objects.sort_scratch;
    const ListReading& r = game.reading;
    if (!s.exchanged) return r.questions;
    std::vector<PathQuestion> questions;
    questions.reserve(r.questions.size());
    for (const uint32_t before : s.from) {
        const int32_t a = r.asked[before];
        if (a >= 0) questions.push_back(r.questions[r.part_start[before / depth_keys_a_part] + static_cast<uint32_t>(a)]);
    }
    return questions;
}

void start_route_questions(ObjectLayer& game) {
    start_path_steps(game.map_grid, game.path, route_questions(game));
}

void ready_route_questions(ObjectLayer& game) {
    prepare_path_steps(game.map_grid, game.path, route_questions(game));
}

namespace {

// What became of an object's rule of this frame ahead of the visits.
enum RuleAhead : uint8_t {
    rule_left = 0,         // not made: it runs in the visit
    rule_made = 1,         // made, or there is none
    rule_made_to_build = 2,  // the step made, the start of building left to the visit
};

// The rule ahead where it reads and writes nothing but the object and what
// stays the same through the pass: no rule, a route rule with nothing to
// ask, the step rule of an object other than the selected one (whose path
// status it sets). A route rule that asks, a build rule and the selected
// object's step wait for the visit, where they see everything before them.
RuleAhead rule_ahead(const ObjectLayer& game, WorldObject& object, const WorldObject* selected) {
    if (object.State == state_building) return object.Stepping == 0 ? rule_left : rule_made;
    if (object.Stepping != 0 && object.Stepping != 1) return rule_made;
    if (!is_mobile(game, object)) return rule_made;
    if (object.Stepping == 0)
        return object.TargetX == object.TileX && object.TargetY == object.TileY ? rule_made : rule_left;
    if (&object == selected) return rule_left;
    return step_ahead(game, object) == StepEnd::arrived_to_build ? rule_made_to_build : rule_made;
}

// Asks for the cache lines of a record a few records ahead: the list
// order is not the order of the records in memory.
constexpr size_t prefetch_distance = 8;
void prefetch_record(const ObjectNode* node) {
    const char* at = reinterpret_cast<const char*>(node);
    for (size_t line = 0; line < sizeof(ObjectNode); line += 64) __builtin_prefetch(at + line);
}

// Records a part of the work ahead takes, in list order: parts of a fixed
// size, so that how the work is cut does not depend on the threads.
constexpr size_t records_a_part = 256;

// The rules that can be made ahead, and every drawing that follows one, for
// the records of part k: each record is worked on by its part alone, and its
// results go to its own entries.
void work_ahead(ObjectLayer& game, const std::vector<ObjectNode*>& order, size_t known, const WorldObject* selected,
                MinimapMarkSize mark_size, int32_t k) {
    const size_t end = std::min(known, (static_cast<size_t>(k) + 1) * records_a_part);
    for (size_t i = static_cast<size_t>(k) * records_a_part; i < end; ++i) {
        if (i + prefetch_distance < end) prefetch_record(order[i + prefetch_distance]);
        WorldObject& object = order[i]->object;
        game.rule_ahead[i] = rule_ahead(game, object, selected);
        if (game.rule_ahead[i] != rule_left) game.drawing_ahead[i] = drawing_ahead(game, object, mark_size);
    }
}

// What a visit a few records ahead will read: all of a record whose rule
// is left to it, else only the animation clock that the drawing moves on
// (asking for more keeps the visits waiting on lines they never read).
void prefetch_visit(const ObjectNode* node, RuleAhead rule) {
    if (rule == rule_left) {
        prefetch_record(node);
        return;
    }
    __builtin_prefetch(&node->object.Frame, 1);
    __builtin_prefetch(&node->object.FrameStart, 1);
}

// The visits of the records first .. end - 1 of the list order, whose work
// ahead is done.
void visit_in_order(ObjectLayer& game, const std::vector<ObjectNode*>& order, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        if (i + prefetch_distance < end)
            prefetch_visit(order[i + prefetch_distance], static_cast<RuleAhead>(game.rule_ahead[i + prefetch_distance]));
        WorldObject& object = order[i]->object;
        switch (game.rule_ahead[i]) {
            case rule_left:
                run_object_rule(game, object);
                draw_object(game, object);
                continue;
            case rule_made_to_build: start_building_on_arrival(game, object); break;
            default: break;
        }
        draw_object(game, object, game.drawing_ahead[i]);
    }
}

// A part's work ahead: not taken, being made, made.
enum PartState : uint8_t { part_free = 0, part_taken = 1, part_made = 2 };

}  // namespace

namespace {

// The object pass with the path questions of its route rules.
void object_pass(ObjectLayer& game, const std::vector<PathQuestion>& questions) {
    // The path questions of this pass's route rules, asked ahead in one go.
    prepare_path_steps(game.map_grid, game.path, questions);

    // The records in list order, then those that finished constructions
    // append at the tail during the pass: they are visited in this same pass.
    // A visit is the object's rule and then its drawing and selection. The
    // rules that touch the object alone are made ahead of the visits, with
    // the drawing's own part; the visits, in order, make the rest and draw,
    // so that every object sees what the objects before it left and every
    // clock reading is taken in the order it always was.
    //
    // The worker threads make the parts ahead from the front while this
    // thread visits behind them: it makes a part no one has taken yet
    // itself, and while it waits for one a worker is making it makes parts
    // from the back.
    std::vector<ObjectNode*>& order = objects_in_order(game);
    const size_t known = order.size();
    game.rule_ahead.resize(known);
    game.drawing_ahead.resize(known);
    const WorldObject* selected = game.commands.selected_object;
    const MinimapMarkSize mark_size = minimap_mark_size(game.extent);
    const auto parts = static_cast<int32_t>((known + records_a_part - 1) / records_a_part);
    const std::unique_ptr<std::atomic<uint8_t>[]> state(new std::atomic<uint8_t>[static_cast<size_t>(parts)]());
    const auto take = [&state](int32_t k) {
        uint8_t expected = part_free;
        return state[static_cast<size_t>(k)].compare_exchange_strong(expected, part_taken, std::memory_order_acq_rel);
    };
    {
        WorkerTasks ahead;
        if (parts > 1)
            ahead.start(parts, [&](int32_t k) {
                if (!take(k)) return;
                work_ahead(game, order, known, selected, mark_size, k);
                state[static_cast<size_t>(k)].store(part_made, std::memory_order_release);
            });
        int32_t last = parts - 1;  // the workers take parts from the front, this thread from the back
        for (int32_t k = 0; k < parts; ++k) {
            if (take(k)) {
                work_ahead(game, order, known, selected, mark_size, k);
            } else {
                // While a worker makes part k, a part at the back is made
                // here, out of the workers' way.
                while (state[static_cast<size_t>(k)].load(std::memory_order_acquire) != part_made) {
                    while (last > k && !take(last)) --last;
                    if (last > k) {
                        work_ahead(game, order, known, selected, mark_size, last);
                        state[static_cast<size_t>(last)].store(part_made, std::memory_order_release);
                        --last;
                    } else {
                        std::this_thread::yield();
                    }
                }
            }
            visit_in_order(game, order, static_cast<size_t>(k) * records_a_part,
                           std::min(known, (static_cast<size_t>(k) + 1) * records_a_part));
        }
    }
    for (ObjectNode* node = known > 0 ? order[known - 1]->next : game.objects.head; node != nullptr; node = node->next) {
        run_object_rule(game, node->object);
        draw_object(game, node->object);
    }
    if (game.objects.head != nullptr) finish_object_drawing(game);
}

}  // namespace

void object_pass(ObjectLayer& game) { object_pass(game, route_questions(game)); }

void object_pass_as_read(ObjectLayer& game) { object_pass(game, questions_as_read(game)); }

}  // namespace kw
