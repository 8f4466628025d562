// The platform layer knowing the game's records: must not compile.
#include "objects/object_list.h"

int probe_platform_sees_objects(const kw::WorldObject& object) { return object.Kind; }
