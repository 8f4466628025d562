// The build menu and production queue in the panel strip.
#pragma once
#include <cstdint>

namespace kw {

struct UiLayer;
struct BuildOption;

struct MenuState {
    int32_t menu_click_latch = 0;
};

void draw_build_menu(UiLayer& game);
// The order of one menu icon for the selected object: placement mode for a
// unit that is not building, a queue entry for a building.
void give_menu_order(UiLayer& game, const BuildOption& option);

}  // namespace kw
