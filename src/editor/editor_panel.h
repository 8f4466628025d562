// The editor's panel in the strip on the right: where its parts lie, and
// drawing it over the strip the status panel has laid down.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "ui/panel_layout.h"

namespace kw {

class Platform;
// The strip's text lines start here and follow each other this far apart;
// each reaches to the screen's right edge.
inline constexpr int32_t editor_text_x = panel::strip_left + 5;
inline constexpr int32_t editor_line_height = 14;

struct PanelBox {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct EditorPanelLayout {
    std::array<PanelBox, 4> palette;  // by tile kind
    std::array<PanelBox, 4> buttons;  // Laden, Speichern, Neu, Generieren
    int32_t info_y = 0;               // size and seed below the buttons
    int32_t tools_y = 0;              // the tools' label, their boxes below it
    std::array<PanelBox, 4> tools;    // as editor_tools
    int32_t help_y = 0;               // the keys, down to the bottom bar
};

// The buttons in the order of the layout's boxes.
inline constexpr std::array<EditorAction, 4> panel_button_actions = {EditorAction::load, EditorAction::save,
                                                                     EditorAction::make_new, EditorAction::generate};

EditorPanelLayout editor_panel_layout(const Game& game);
// True when the screen point lies in the strip on the right (the panel).
bool over_editor_panel(int32_t x, int32_t y);
void draw_editor_panel(Game& game, const EditorState& editor);
// The text broken into lines no wider than `room` pixels in the font in use
// (drawing must have begun): at blanks where it can, inside a word too long
// for a line of its own.
std::vector<std::string> fit_text(Platform& p, const std::string& text, int32_t room);

}  // namespace kw
