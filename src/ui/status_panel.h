// The status panel with the minimap view.
#pragma once
#include <cstdint>
#include <string>

namespace kw {

struct Game;

struct PanelState {
    int32_t frames_per_second = 0;
};

void draw_status_panel(Game& game);
// Status line text for the selected object (empty when none is shown).
std::string status_line_text(const Game& game);

}  // namespace kw
