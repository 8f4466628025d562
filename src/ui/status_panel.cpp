// The status panel: bars, status line, frame rate, tile highlight, the
// minimap view and the strip with the selected object's name and activity.
#include "ui/status_panel.h"

#include "base/colours.h"
#include "base/config.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "ui/panel_layout.h"
#include "ui/ui_layer.h"
#include "world/projection.h"

namespace kw {

namespace {

using namespace panel;

// Null both when nothing is selected and when the selected object has no known kind, so callers
// need only the one test.
const ObjectType* selected_kind(const UiLayer& game) {
    const WorldObject* selected = game.commands.selected_object;
    return selected != nullptr ? kind_of(game, *selected) : nullptr;
}

// Pen colour, font and drawing mode are whatever the caller has set; only the position and the
// room come from here.
void draw_text_at(Platform& p, TextRoom room, const std::string& text) {
    p.set_text_position(room.x, room.y);
    p.draw_text_in(text, room.w, room.h);
}

// The red outline of the diamond under the mouse; before any tile has been
// found this is cell (0, 0), just above the map's top corner.
void draw_tile_highlight(UiLayer& game) {
    Platform& p = game.platform;
    const TileSet& t = game.tiles;
    const TileOrigin o = tile_origin(game, game.view.mouse_tile_x, game.view.mouse_tile_y);
    // The origin is the top-left corner of the box around the diamond, so its four corners lie
    // halfway along that box's sides.
    const int32_t top_x = wrap_add(o.x, t.half_tile_width);
    const int32_t right_x = wrap_add(o.x, t.tile_width);
    const int32_t middle_y = wrap_add(o.y, t.half_tile_height);
    const int32_t bottom_y = wrap_add(o.y, t.tile_height);
    p.draw_line(top_x, o.y, right_x, middle_y, colour_red);
    p.draw_line(top_x, o.y, o.x, middle_y, colour_red);
    p.draw_line(right_x, middle_y, top_x, bottom_y, colour_red);
    p.draw_line(o.x, middle_y, top_x, bottom_y, colour_red);
}

void draw_bars_and_status(UiLayer& game) {
    Platform& p = game.platform;
    p.begin_drawing(screen_target);
    p.draw_box(0, 0, screen_width, bar_height, colour_black);
    p.draw_box(0, screen_height - bar_height, screen_width, bar_height, colour_black);

    p.set_drawing_mode(DrawingMode::transparent_text);
    p.set_pen_colour(colour_red);
    // Nothing clears an expired notice here: once its time is up, the object's status simply takes
    // the line again.
    const std::string status =
        notice_showing(game.panel, p.now_ms()) ? game.panel.notice : status_line_text(game);
    if (!status.empty()) draw_text_at(p, status_room, status);

    game.panel.frames_per_second = frames_per_second_of(game.clock.frame_time);
    p.set_pen_colour(colour_white);
    draw_text_at(p, frame_rate_room, msg::frame_rate_label + std::to_string(game.panel.frames_per_second));

    // Needs the drawing opened above, so it must come before end_drawing.
    draw_tile_highlight(game);
    p.end_drawing();
}

void draw_strip(UiLayer& game) {
    Platform& p = game.platform;
    const int32_t strip_x = strip_left;
    p.begin_drawing(screen_target);
    p.set_drawing_mode(DrawingMode::transparent_text);
    // Leaves out bar_height at both ends, so the bars and the frame rate on the top one survive
    // the strip's fill.
    p.draw_box(strip_x, bar_height, strip_width, screen_height - 2 * bar_height, colour_black);
    p.draw_box(strip_x, bar_height, strip_width, top_band_height, colour_grey);

    if (const ObjectType* kind = selected_kind(game)) {
        p.set_pen_colour(colour_white);
        draw_text_at(p, name_room, kind->name);
        // Only the speed line is small; the panel font is put back before the activity lines.
        p.use_font(small_font);
        draw_text_at(p, speed_room, speed_text(*kind));
        p.use_font(panel_font);
        const std::vector<std::string> lines = activity_lines(game, p.now_ms());
        for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(activity_lines_most); ++i)
            draw_text_at(p, activity_room(static_cast<int32_t>(i)), lines[i]);
        // The selected unit is not counted: a group of 5 shows 4. The test also keeps an empty
        // group's unsigned size from wrapping below zero.
        if (game.commands.group.size() > 1) draw_text_at(p, group_room, msg::group_more(game.commands.group.size() - 1));
        // Separators above the build menu; a building also gets one above
        // its production queue.
        if (!is_building(*kind)) {
            p.draw_box(strip_x, unit_separator_y, strip_width, unit_separator_height, colour_grey);
        } else {
            p.draw_box(strip_x, queue_separator_y, strip_width, queue_separator_height, colour_grey);
            p.draw_box(strip_x, building_separator_y, strip_width, building_separator_height, colour_grey);
        }
    }
    p.end_drawing();
}

}  // namespace

// Whole division drops the remainder: 16 ms gives 62, and a frame longer than a second gives 0.
int32_t frames_per_second_of(int32_t frame_time) {
    // The frame clock never answers less than 1 ms; keep a broken value
    // from dividing by zero all the same.
    return frame_time > 0 ? 1000 / frame_time : 1000;
}

// A notice set at 2000 shows up to 6999 and is gone at 7000. Without the empty test, the initial
// notice_at of 0 would blank the status line at clock readings below 5000.
bool notice_showing(const PanelState& panel, int32_t now_ms) {
    return !panel.notice.empty() && ms_diff(now_ms, panel.notice_at) < notice_ms;
}

// A building is answered before the path status is looked at; an empty result makes the caller
// draw no text.
std::string status_line_text(const UiLayer& game) {
    const ObjectType* kind = selected_kind(game);
    if (kind == nullptr) return {};
    if (is_building(*kind)) return msg::not_mobile;
    switch (game.commands.selected_path_status) {
        case path_step: return msg::path_underway;
        case path_arrived: return msg::path_arrived;
        case path_unreachable: return msg::path_unreachable;
        default: return {};
    }
}

// The hundredfold speed is rounded, not cut: 0.125 becomes 12.5 and then the even 12.
std::string speed_text(const ObjectType& kind) {
    return msg::speed_label + std::to_string(round_half_even(kind.speed * 100.0f));
}

// Only the queue's first entry is reported as being built; a state not listed gives no lines.
std::vector<std::string> activity_lines(const UiLayer& game, int32_t now_ms) {
    const WorldObject* o = game.commands.selected_object;
    if (o == nullptr) return {};
    switch (o->State) {
        case state_idle: return {msg::activity_idle};
        case state_travelling: return {msg::activity_travelling};
        case state_building: {
            // An empty slot or unknown kind leaves the name blank, but both lines are still
            // returned.
            const ObjectType* product = o->ToBuild[0].holds_kind() ? kind_at(game.kinds, o->ToBuild[0].kind()) : nullptr;
            // Milliseconds still to go; slightly negative in the frame that
            // finishes the order. Data may hold any build time, so wrap.
            const int32_t left = ms_diff(wrap_mul(o->BuildTime[0], 1000), ms_diff(now_ms, o->BuildStart));
            // With a build time of 10, a start at 4000 and the clock at 7000, 10000 - 3000 leaves
            // 7000 ms.
            return {msg::activity_building(product != nullptr ? product->name : std::string{}),
                    msg::activity_time_left(left)};
        }
        default: return {};
    }
}

// The strip comes last so that it covers any part of the tile highlight reaching under it. The
// minimap view is drawn even while the screen is inactive.
void draw_status_panel(UiLayer& game) {
    Platform& p = game.platform;
    const bool active = p.screen_active();
    if (active) draw_bars_and_status(game);
    draw_minimap_view(p);
    if (active) draw_strip(game);
}

}  // namespace kw
