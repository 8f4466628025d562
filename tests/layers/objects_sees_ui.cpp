// The objects layer reaching the build menu: must not compile.
#include "ui/build_menu.h"

int probe_objects_sees_ui(const kw::MenuState& menu) { return menu.menu_click_latch; }
