#include "editor/editor_panel.h"

#include <algorithm>
#include <string>

#include "base/colours.h"
#include "base/config.h"
#include "base/messages.h"
#include "frame/game.h"
#include "ui/panel_layout.h"

namespace kw {

namespace {

// The game's panel strip, holding the editor's palette and buttons instead.
using panel::bar_height;
using panel::strip_width;
constexpr int32_t strip_x = panel::strip_left;
constexpr int32_t text_x = editor_text_x;
constexpr int32_t line_height = editor_line_height;
// A taller tile picture reaches up over the entry above it.
constexpr int32_t tallest_palette_picture = 128;

const SpriteSlot button_sprites[4] = {button_load_sprite, button_save_sprite, button_new_sprite,
                                      button_generate_sprite};

// A line of the strip reaches to the screen's right edge and down to the
// next line; the bottom bar's status line, to the screen's edges.
void text_at(Platform& p, int32_t x, int32_t y, const std::string& text, int32_t room_h = line_height) {
    p.set_text_position(x, y);
    p.draw_text_in(text, screen_width - x, room_h);
}

// The text in lines that fit the room: in the small font when each of its
// words fits a line, else in the narrow font (which stays in use for
// drawing them).
std::vector<std::string> fit_strip_text(Platform& p, const EditorState& editor, const std::string& text, int32_t room) {
    p.use_font(small_font);
    if (!editor.narrow_font) return fit_text(p, text, room);
    for (size_t from = 0; from < text.size();) {
        const size_t blank = std::min(text.find(' ', from), text.size());
        if (p.text_width(text.substr(from, blank - from)) > room) {
            p.use_font(editor_narrow_font);
            break;
        }
        from = blank + 1;
    }
    return fit_text(p, text, room);
}

}  // namespace

bool over_editor_panel(int32_t x, int32_t y) {
    return x >= strip_x && y >= bar_height && y < screen_height - bar_height;
}

EditorPanelLayout editor_panel_layout(const Game& game) {
    EditorPanelLayout l;
    int32_t y = 96;
    for (size_t k = 0; k < 4; ++k) {
        const int32_t h = std::clamp(game.tiles.tile_types[k].height, 16, tallest_palette_picture);
        // The picture, then its name below it.
        l.palette[k] = PanelBox{strip_x + 4, y, strip_width - 8, h + line_height + 4};
        y += l.palette[k].h + 6;
    }
    y += 10;
    for (size_t b = 0; b < 4; ++b) {
        const int32_t w = std::clamp(game.platform.sprite_width(button_sprites[b]), 1, strip_width - 4);
        const int32_t h = std::clamp(game.platform.sprite_height(button_sprites[b]), 1, 40);
        l.buttons[b] = PanelBox{strip_x + (strip_width - w) / 2, y, w, h};
        y += h + line_height + 6;
    }
    l.info_y = y + 4;
    // Size and seed: a label and a value each.
    l.tools_y = l.info_y + 4 * line_height + 12;
    const int32_t row = l.tools_y + line_height + 2;
    for (size_t t = 0; t < 3; ++t) l.tools[t] = PanelBox{text_x + static_cast<int32_t>(t) * 26, row, 22, 16};
    l.tools[3] = PanelBox{text_x, row + 20, 74, 16};
    l.help_y = row + 42;
    return l;
}

std::vector<std::string> fit_text(Platform& p, const std::string& text, int32_t room) {
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](const std::string& t) { return p.text_width(t) <= room; };
    // A word too long for any line goes in pieces, as many letters a line as fit.
    auto add_word = [&](std::string word) {
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            return;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        while (!word.empty() && !fits(word)) {
            // The longest start of the word that fits, at least one letter.
            size_t n = 1, too_long = word.size();
            while (too_long - n > 1) {
                const size_t mid = n + (too_long - n) / 2;
                (fits(word.substr(0, mid)) ? n : too_long) = mid;
            }
            lines.push_back(word.substr(0, n));
            word.erase(0, n);
        }
        line = word;
    };
    size_t from = 0;
    while (from <= text.size()) {
        const size_t blank = std::min(text.find(' ', from), text.size());
        if (blank > from) add_word(text.substr(from, blank - from));
        from = blank + 1;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

void draw_editor_panel(Game& game, const EditorState& editor) {
    Platform& p = game.platform;
    if (!p.screen_active()) return;
    const EditorPanelLayout l = editor_panel_layout(game);

    // The palette: each kind's picture and name, the chosen one framed.
    for (size_t k = 0; k < 4; ++k) {
        const TileType& t = game.tiles.tile_types[k];
        const PanelBox& b = l.palette[k];
        const int32_t picture_bottom = b.y + b.h - line_height - 2;
        p.draw_sprite_keyed(t.sprite, strip_x + (strip_width - t.width) / 2, picture_bottom - t.height);
    }
    for (size_t b = 0; b < 4; ++b) p.draw_sprite(button_sprites[b], l.buttons[b].x, l.buttons[b].y);

    p.begin_drawing(screen_target);
    p.set_drawing_mode(DrawingMode::transparent_text);
    p.set_pen_colour(colour_white);
    text_at(p, text_x, 30, msg::editor_title, 50 - 30);
    p.use_font(small_font);
    // Texts end at the screen's edge with a pixel to spare.
    const int32_t room = screen_width - 1 - text_x;
    text_at(p, text_x, 50, fit_strip_text(p, editor, editor.shown_name, room).front());
    if (editor.unsaved) {
        p.set_pen_colour(colour_red);
        const std::vector<std::string> lines = fit_strip_text(p, editor, msg::editor_unsaved, room);
        // Two lines before the palette.
        for (size_t i = 0; i < lines.size() && i < 2; ++i)
            text_at(p, text_x, 64 + static_cast<int32_t>(i) * line_height, lines[i]);
    }
    p.use_font(small_font);
    for (size_t k = 0; k < 4; ++k) {
        const PanelBox& b = l.palette[k];
        const bool chosen = static_cast<int32_t>(k) == editor.chosen_kind;
        p.set_pen_colour(chosen ? colour_yellow : colour_white);
        text_at(p, text_x, b.y + b.h - line_height, std::to_string(k + 1) + " " + msg::tile_kind_names[k]);
        if (chosen) {
            p.set_drawing_mode(DrawingMode::outline);
            p.draw_box(b.x, b.y, b.w, b.h, colour_yellow);
            p.set_drawing_mode(DrawingMode::transparent_text);
        }
    }
    p.set_pen_colour(colour_white);
    for (size_t b = 0; b < 4; ++b) text_at(p, text_x, l.buttons[b].y + l.buttons[b].h + 2, msg::editor_button_labels[b]);

    int32_t y = l.info_y;
    text_at(p, text_x, y, msg::editor_size_label(editor.size_keys));
    text_at(p, text_x, y += line_height, msg::side_by_side(editor_map_size(editor)));
    text_at(p, text_x, y += line_height + 6, msg::editor_seed_label);
    text_at(p, text_x, y += line_height, editor.seed_shown ? std::to_string(editor.seed) : std::string("-"));

    text_at(p, text_x, l.tools_y, msg::editor_tools_label);
    for (size_t t = 0; t < editor_tools.size(); ++t) {
        const PanelBox& b = l.tools[t];
        const bool chosen = editor_tools[t] == editor.tool;
        p.set_pen_colour(chosen ? colour_yellow : colour_white);
        text_at(p, b.x + 3, b.y + 1, msg::editor_tool_labels[t]);
        p.set_drawing_mode(DrawingMode::outline);
        p.draw_box(b.x, b.y, b.w, b.h, chosen ? colour_yellow : colour_grey);
        p.set_drawing_mode(DrawingMode::transparent_text);
    }

    p.set_pen_colour(colour_white);
    y = l.help_y - line_height;
    for (const std::string& help : editor.key_help)
        for (const std::string& line : fit_strip_text(p, editor, help, room))
            if ((y += line_height) + line_height <= screen_height - bar_height) text_at(p, text_x, y, line);
    p.end_drawing();

    // What happened last, in the bottom bar where the game tells its status.
    p.begin_drawing(screen_target);
    p.set_drawing_mode(DrawingMode::transparent_text);
    p.set_pen_colour(editor.status_is_failure ? colour_red : colour_white);
    if (!editor.status.empty()) text_at(p, 0, screen_height - bar_height, editor.status, bar_height);
    p.end_drawing();
}

}  // namespace kw
