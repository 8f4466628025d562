// The editor's panel in the strip on the right: where its parts lie, and
// drawing it over the strip the status panel has laid down.
#pragma once
#include <array>
#include <cstdint>

#include "editor/editor.h"

namespace kw {

struct PanelBox {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct EditorPanelLayout {
    std::array<PanelBox, 4> palette;  // by tile kind
    std::array<PanelBox, 4> buttons;  // Laden, Speichern, Neu, Generieren
    int32_t info_y = 0;               // size, seed and keys below the buttons
};

// The buttons in the order of the layout's boxes.
inline constexpr std::array<EditorAction, 4> panel_button_actions = {EditorAction::load, EditorAction::save,
                                                                     EditorAction::make_new, EditorAction::generate};

EditorPanelLayout editor_panel_layout(const Game& game);
// True when the screen point lies in the strip on the right (the panel).
bool over_editor_panel(int32_t x, int32_t y);
void draw_editor_panel(Game& game, const EditorState& editor);

}  // namespace kw
