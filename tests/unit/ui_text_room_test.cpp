// Every text the bars, the panel strip and the editor's strip can show stays
// inside its room, in every font the game may draw it with: the default
// faces, the fallback face, and Courier New at 8 and 9 points on displays of
// several densities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/messages.h"
#include "editor/editor_panel.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "platform/font.h"
#include "platform/surface.h"
#include "support/test_game.h"
#include "ui/panel_layout.h"
#include "ui/status_panel.h"

namespace kw {
namespace {

using panel::TextRoom;

struct RoomText {
    std::string text;
    TextRoom room;
};

// The game's texts, with the default pack's kinds: names, speeds, what is
// built and the longest time left.
std::vector<RoomText> game_texts(const Game& g) {
    std::vector<RoomText> t;
    for (const char* s : {msg::not_mobile, msg::path_underway, msg::path_arrived, msg::path_unreachable})
        t.push_back({s, panel::status_room});
    t.push_back({msg::frame_rate_label + std::to_string(1000), panel::frame_rate_room});
    t.push_back({msg::activity_idle, panel::activity_room(0)});
    t.push_back({msg::group_more(9999), panel::group_room});
    t.push_back({msg::activity_travelling, panel::activity_room(0)});
    t.push_back({msg::activity_time_left(-999), panel::activity_room(1)});
    for (const BuildOption& o : g.kinds.build_option_list)
        t.push_back({msg::activity_time_left(o.build_time * 1000), panel::activity_room(1)});
    for (const ObjectType& k : g.kinds.object_kinds) {
        t.push_back({k.name, panel::name_room});
        t.push_back({speed_text(k), panel::speed_room});
        t.push_back({msg::activity_building(k.name), panel::activity_room(0)});
    }
    return t;
}

std::vector<RoomText> editor_texts() {
    const TextRoom line{editor_text_x, 0, screen_width - editor_text_x, editor_line_height};
    const TextRoom title{editor_text_x, 0, screen_width - editor_text_x, 20};
    const TextRoom status{0, 0, screen_width, panel::bar_height};
    std::vector<RoomText> t{{msg::editor_title, title},
                            {"TestMap.map", line},
                            {"Eine_sehr_lange_Karte.map", line},
                            {msg::editor_unsaved, line},
                            {msg::editor_size_label("+/-"), line},
                            {msg::side_by_side(4096), line},
                            {msg::editor_seed_label, line},
                            {"4294967295", line},
                            {msg::editor_tools_label, line},
                            {msg::escape_again, status},
                            {msg::size_chosen(4096), status},
                            {msg::map_generated(4096, 4294967295u), status},
                            {msg::map_not_saved(std::string(300, 'K') + ".map", msg::folder_missing), status}};
    for (const char* s : msg::editor_button_labels) t.push_back({s, line});
    for (const char* s : msg::editor_tool_labels) t.push_back({s, line});
    for (const std::string& s : msg::editor_key_help("Z", "Y", "S", "1", "4", "B", "F")) t.push_back({s, line});
    for (int32_t k = 0; k < 4; ++k) t.push_back({std::to_string(k + 1) + " " + msg::tile_kind_names[k], line});
    return t;
}

struct FontCase {
    std::string face;
    int32_t points, dpi;
    bool strict;  // the face itself, not whatever fontconfig offers for it
};

std::vector<FontCase> font_cases() {
    std::vector<FontCase> c;
    for (const DefaultFace& d : default_faces) c.push_back({d.face, d.pixels, 72, true});
    c.push_back({fallback_face, fallback_font_pixels, 72, false});
    for (int32_t dpi : {96, 144, 192})
        for (int32_t points : {8, 9}) c.push_back({"Courier New", points, dpi, true});
    return c;
}

constexpr int32_t test_font = 7;
constexpr int32_t room_left = 30, room_top = 40;  // clear of every edge

// Ink of the text drawn into its room, moved away from the screen's edges,
// so that a text running past the room is seen and not clipped.
struct Ink {
    int32_t count = 0, left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
};
Ink draw_in_room(Platform& p, const RoomText& t) {
    Surface& s = p.back_buffer();
    std::fill(s.pixels.begin(), s.pixels.end(), 0u);
    p.begin_drawing(screen_target);
    p.set_drawing_mode(DrawingMode::transparent_text);
    p.set_pen_colour(colour_white);
    p.use_font(test_font);
    p.set_text_position(room_left, room_top);
    p.draw_text_in(t.text, t.room.w, t.room.h);
    p.end_drawing();
    Ink ink;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if ((s.row(y)[x] & 0xFFFFFFu) != 0) {
                ++ink.count;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(UiTextRooms, EveryTextFitsItsRoomInEveryFont) {
    test::HeadlessGame h{KW_DATA_DIR};
    ASSERT_NO_THROW(start_up(h.game));
    std::vector<RoomText> texts = game_texts(h.game);
    const size_t game_count = texts.size();
    for (RoomText& t : editor_texts()) texts.push_back(t);

    int32_t fonts_tried = 0;
    for (const FontCase& f : font_cases()) {
        h.backend.dpi = f.dpi;
        if (!h.platform.load_font(test_font, f.face, f.points)) continue;  // not on this machine
        ++fonts_tried;
        for (size_t i = 0; i < texts.size(); ++i) {
            const RoomText& t = texts[i];
            SCOPED_TRACE(testing::Message() << f.face << " " << f.points << " at " << f.dpi << " dpi: \"" << t.text
                                            << "\" in " << t.room.w << " x " << t.room.h);
            const Ink ink = draw_in_room(h.platform, t);
            ASSERT_GT(ink.count, 0) << "nothing drawn";
            EXPECT_GE(ink.left, room_left);
            EXPECT_GE(ink.top, room_top);
            EXPECT_LT(ink.right, room_left + t.room.w);
            EXPECT_LT(ink.bottom, room_top + t.room.h);
            // At the game's own sizes on an ordinary display, the panel's
            // texts are shown whole.
            h.platform.use_font(test_font);
            if (f.dpi <= 96 && i < game_count) {
                EXPECT_EQ(h.platform.fit_text(t.text, t.room.w, t.room.h).text, t.text);
            }
        }
    }
    EXPECT_GE(fonts_tried, 2) << "Courier New (or its metric twin) and a default face are installed with the game";
}

// A text too wide for its room even at the smallest size is cut short with
// an ellipsis; a narrower size is taken first when it is enough.
TEST(UiTextRooms, NarrowerSizeFirstThenAnEllipsis) {
    test::HeadlessGame h{KW_DATA_DIR};
    h.backend.dpi = 96;
    ASSERT_TRUE(h.platform.load_font(test_font, "Courier New", 9));
    Platform& p = h.platform;
    p.use_font(test_font);
    const FittedText whole = p.fit_text("Baut", 90, 20);
    EXPECT_EQ(whole.text, "Baut");
    const int32_t full_size = whole.pixels;
    const FittedText smaller = p.fit_text("Baut Bauarbeiter", 90, 20);
    EXPECT_EQ(smaller.text, "Baut Bauarbeiter");
    EXPECT_LT(smaller.pixels, full_size);
    EXPECT_GE(smaller.pixels, smallest_fitted_pixels);
    const FittedText cut = p.fit_text("Baut einen sehr langen Namen", 90, 20);
    EXPECT_EQ(cut.pixels, smallest_fitted_pixels);
    ASSERT_GE(cut.text.size(), 2u);
    EXPECT_EQ(cut.text.back(), '\x85');
    EXPECT_EQ(cut.text.rfind("Baut einen", 0), 0u);
    EXPECT_EQ(p.fit_text("Baut", 0, 20).text, "");
}

}  // namespace
}  // namespace kw
