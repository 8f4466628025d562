#include "frame/frame_loop.h"

#include "base/config.h"
#include "base/keys.h"
#include "base/numbers.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "objects/ordering.h"
#include "ui/mouse_commands.h"

namespace kw {

int32_t measure_frame_time(int32_t& last_frame_clock, int32_t t) {
    int32_t frame_time = ms_diff(t, last_frame_clock);
    last_frame_clock = t;
    return frame_time == 0 ? 1 : frame_time;
}

void draw_map(Game& game) {
    draw_map_tiles(game);
    draw_target_marker(game, game.commands.target_tile_x, game.commands.target_tile_y);
    sort_objects(game);
    refresh_minimap_view(game);
}

void take_screenshot(Game& game) {
    Platform& p = game.platform;
    // A slot past every picture of the data: nothing else uses it.
    const SpriteSlot slot = game.kinds.next_sprite_slot;
    p.grab_screen(slot, 0, 0, screen_width, screen_height);
    p.save_sprite_bmp(slot, screenshot_file);  // silently skipped when it cannot be written
    p.free_sprite(slot);
}

void run_frame(Game& game) {
    Platform& p = game.platform;
    p.poll_mouse();
    p.poll_keyboard();
    game.clock.frame_time = measure_frame_time(game.clock.last_frame_clock, p.now_ms());

    // The object pass's path searches run beside the drawing of the map.
    start_route_questions(game);
    draw_map(game);
    object_pass(game);
    draw_status_panel(game);
    draw_build_menu(game);
    draw_cursor(game);
    scroll_camera(game);
    run_mouse_commands(game);

    if (p.key_down(key_enter)) take_screenshot(game);
    p.flip_buffers();
    ++game.clock.frames_run;
    if (p.key_down(key_escape)) shut_down(game);
}

void run_frame_loop(Game& game) {
    for (;;) run_frame(game);
}

}  // namespace kw
