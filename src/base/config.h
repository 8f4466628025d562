// The values the program fixes: screen, folders, scrolling, sprite slot plan.
#pragma once
#include <cstdint>

namespace kw {

inline constexpr int32_t screen_width = 1280;
inline constexpr int32_t screen_height = 1024;
inline constexpr int32_t screen_depth = 32;
inline constexpr int32_t windowed = 0;
inline constexpr float scroll_speed = 0.3f;      // pixels per millisecond
inline constexpr int32_t first_kind_sprite_slot = 12;  // start value of next_sprite_slot

inline constexpr const char* tiles_folder = "Tiles\\";
inline constexpr const char* sprites_folder = "Sprites\\";
inline constexpr const char* maps_folder = "Maps\\";
inline constexpr const char* objects_folder = "Objekte\\";
inline constexpr const char* gui_folder = "GUI\\";
inline constexpr const char* start_map_name = "TestMap.map";
inline constexpr const char* screenshot_file = "ScreenShot.bmp";
// The saved game that F5 writes and F9 reads, in the program folder.
inline constexpr const char* save_file_name = "Spielstand.sav";
inline constexpr const char* program_title = "Kachelwerk";

// Sprite slots with a fixed meaning; object kinds start at slot 12.
inline constexpr int32_t cursor_sprite = 4;
inline constexpr int32_t button_load_sprite = 5;
inline constexpr int32_t button_save_sprite = 6;
inline constexpr int32_t button_new_sprite = 7;
inline constexpr int32_t button_generate_sprite = 8;
inline constexpr int32_t minimap_view = 9;
inline constexpr int32_t minimap_image = 10;
inline constexpr int32_t marker_sprite = 11;

// The tiles the game's three start-up units stand on, in the order start-up
// makes them (the first is selected). The map generator keeps them and the
// ground around them grass, and the editor will not paint over them.
struct StartTile {
    int32_t x, y;
};
inline constexpr StartTile start_tiles[3] = {{1, 2}, {10, 10}, {9, 9}};

// Fonts by number.
inline constexpr int32_t small_font = 0;   // Courier New 8 pt, must load
inline constexpr int32_t panel_font = 1;   // Courier New 9 pt, not checked

}  // namespace kw
