// Where the interface draws: the black bars along the top and bottom of the
// screen and the panel strip down its right edge, which holds the selected
// object's name and activity, a building's production queue and the build
// menu. The map is what lies left of the strip.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace kw::panel {

inline constexpr int32_t bar_height = 20;
inline constexpr int32_t frame_rate_x = screen_width - 150;  // on the top bar

inline constexpr int32_t strip_width = 100;
inline constexpr int32_t strip_left = screen_width - strip_width;
// Left edge of the strip's texts, queue icons and menu icons.
inline constexpr int32_t content_left = screen_width - 90;
inline constexpr int32_t top_band_height = 7;  // the grey band at the strip's top

// The strip's text lines.
inline constexpr int32_t name_y = 40;
inline constexpr int32_t speed_y = 60;
inline constexpr int32_t first_activity_y = 80;
inline constexpr int32_t activity_step = 20;

// A unit's build menu, below its separator.
inline constexpr int32_t unit_separator_y = 140;
inline constexpr int32_t unit_separator_height = 5;
inline constexpr int32_t unit_menu_top = 150;
// A building's production queue between two separators, its build menu below.
inline constexpr int32_t queue_separator_y = 125;
inline constexpr int32_t queue_separator_height = 2;
inline constexpr int32_t queue_top = 130;
inline constexpr int32_t building_separator_y = 255;
inline constexpr int32_t building_separator_height = 5;
inline constexpr int32_t building_menu_top = 270;  // below the queue's four rows

// The room of each text on the bars and the strip, from its top-left corner:
// a text is drawn inside it, made smaller or cut short when it would not fit.
struct TextRoom {
    int32_t x, y, w, h;
};
inline constexpr TextRoom status_room{0, screen_height - bar_height, screen_width, bar_height};
inline constexpr TextRoom frame_rate_room{frame_rate_x, 0, screen_width - frame_rate_x, bar_height};
inline constexpr TextRoom name_room{content_left, name_y, screen_width - content_left, speed_y - name_y};
inline constexpr TextRoom speed_room{content_left, speed_y, screen_width - content_left, first_activity_y - speed_y};
inline constexpr TextRoom activity_room(int32_t line) {
    return {content_left, first_activity_y + activity_step * line, screen_width - content_left, activity_step};
}
// How many more units the selected one's group holds, below its activity.
inline constexpr TextRoom group_room{content_left, 120, screen_width - content_left, activity_step};
// Activity lines a state shows at most (a build: what, and the time left).
inline constexpr int32_t activity_lines_most = 2;

// Icons: the pitch in the queue (three a row) and along a menu row; menu rows.
inline constexpr int32_t icon_step = 30;
inline constexpr int32_t queue_columns = 3;
inline constexpr int32_t menu_row_step = 40;

}  // namespace kw::panel
