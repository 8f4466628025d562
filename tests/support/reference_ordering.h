// The ordering pass in its plain form, as the oracle for the engine's pass:
// keys worked out anew in every comparison, the scan resumed right after the
// candidate's place after every exchange, and every exchange bracketed by
// temporary end records so that swap_objects never relinks the head or tail.
#pragma once
#include "objects/object_list.h"
#include "objects/ordering.h"
#include "world/tiles.h"

namespace kw::test {

inline void reference_sort_objects(ObjectList& list, const TileSet& tiles) {
    ObjectNode* c = list.head;
    while (c != nullptr) {
        ObjectNode* m = c;
        int32_t km = depth_key(tiles, m->object);
        ObjectNode* scan = m;
        while (scan->next != nullptr) {
            ObjectNode* p = scan->next;
            if (km > depth_key(tiles, p->object)) {
                // Temporary end records around the exchange.
                ObjectNode before{};
                ObjectNode after{};
                list.set_link(before.next, list.head);
                list.set_link(list.head->prev, &before);
                list.set_link(list.head, &before);
                list.set_link(after.prev, list.tail);
                list.set_link(list.tail->next, &after);
                list.set_link(list.tail, &after);

                swap_objects(list, m, p);

                list.set_link(list.head, before.next);
                list.set_link(list.head->prev, nullptr);
                list.set_link(list.tail, after.prev);
                list.set_link(list.tail->next, nullptr);

                m = p;
                km = depth_key(tiles, p->object);
                scan = p;
            } else {
                scan = p;
            }
        }
        c = c->next;
    }
}

}  // namespace kw::test
