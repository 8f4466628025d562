// The build menu and production queue in the panel strip.
#pragma once
#include <cstdint>

namespace kw {

struct Game;

struct MenuState {
    int32_t menu_click_latch = 0;
};

void draw_build_menu(Game& game);

}  // namespace kw
