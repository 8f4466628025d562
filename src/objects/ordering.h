// Draw ordering: the depth key and one ordering pass per frame.
#pragma once
#include <cstdint>

namespace kw {

struct ObjectLayer;
struct TileSet;
struct WorldObject;
struct ObjectList;
struct ObjectNode;

// K(c): the screen height of a line of c tile edges.
int32_t depth_term(const TileSet& tiles, int32_t c);
int32_t depth_key(const TileSet& tiles, const WorldObject& object);
int32_t depth_key(const ObjectLayer& game, const WorldObject& object);
// Exchanges the list positions of a and b (a before b); head and tail are
// fixed up by the caller.
void swap_objects(ObjectNode* a, ObjectNode* b);
// One ordering pass over the list.
void sort_objects(ObjectLayer& game);
void sort_objects(ObjectList& list, const TileSet& tiles);

}  // namespace kw
