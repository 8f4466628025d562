// The game's frame reaching over to the map editor: must not compile.
#include "editor/editor.h"

int probe_frame_sees_editor() { return 0; }
