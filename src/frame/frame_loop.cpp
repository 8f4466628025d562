#include "frame/frame_loop.h"

#include <cstdio>

#include "base/config.h"
#include "base/messages.h"
#include "base/keys.h"
#include "base/numbers.h"
#include "frame/game.h"
#include "frame/save_game.h"
#include "frame/session_journal.h"
#include "frame/start_up.h"
#include "platform/text_encoding.h"
#include "objects/ordering.h"
#include "ui/mouse_commands.h"

namespace kw {

int32_t measure_frame_time(int32_t& last_frame_clock, int32_t t) {
    int32_t frame_time = ms_diff(t, last_frame_clock);
    last_frame_clock = t;
    return frame_time == 0 ? 1 : frame_time;
}

namespace {

// The map, and the objects put in order for the object pass: on the keys the
// frame's reading of the list worked out when `as_read`.
void draw_map(Game& game, bool as_read) {
    draw_map_tiles(game);
    draw_target_marker(game, game.commands.target_tile_x, game.commands.target_tile_y);
    if (as_read) {
        sort_objects_as_read(game);
    } else {
        sort_objects(game);
    }
    refresh_minimap_view(game);
}

}  // namespace

void draw_map(Game& game) { draw_map(game, false); }

void take_screenshot(Game& game) {
    Platform& p = game.platform;
    // A slot past every picture of the data: nothing else uses it.
    const SpriteSlot slot = game.kinds.next_sprite_slot;
    p.grab_screen(slot, 0, 0, screen_width, screen_height);
    bool in_user_folder = false;
    // Silently skipped when it cannot be written.
    if (p.save_sprite_bmp(slot, screenshot_file, &in_user_folder) && in_user_folder) {
        // Enter held writes a screenshot every frame: standard error hears of
        // it once while the note stays up.
        const int32_t now = p.now_ms();
        const std::string note = saved_in_user_folder(p, msg::screenshot_saved(screenshot_file));
        if (!notice_showing(game.panel, now) || game.panel.notice != note) tell_on_standard_error(note);
        game.panel.notice = note;
        game.panel.notice_at = now;
    }
    p.free_sprite(slot);
}

std::string saved_in_user_folder(const Platform& p, const std::string& saved) {
    return msg::saved_in(saved, host_name_as_cp1252(p.files().user_folder()));
}

void tell_on_standard_error(const std::string& note) { std::fprintf(stderr, "%s\n", cp1252_to_utf8(note).c_str()); }

void run_frame(Game& game) {
    Platform& p = game.platform;
    p.poll_mouse();
    p.poll_keyboard();
    start_journal_frame(game);
    game.clock.frame_time = measure_frame_time(game.clock.last_frame_clock, p.now_ms());

    // The object pass's path searches run beside the drawing of the map.
    // With the caches on, the list is read once for them, the ordering pass
    // and the object pass; nothing between changes a record or a link.
    const bool as_read = p.caches_on();
    if (as_read) {
        read_list_ahead(game);
    } else {
        start_route_questions(game);
    }
    draw_map(game, as_read);
    if (as_read) {
        object_pass_as_read(game);
    } else {
        object_pass(game);
    }
    draw_status_panel(game);
    draw_build_menu(game);
    draw_cursor(game);
    scroll_camera(game);
    run_mouse_commands(game);

    if (p.key_down(key_enter)) take_screenshot(game);
    p.flip_buffers();
    ++game.clock.frames_run;
    run_save_keys(game);
    end_journal_frame(game);
    if (p.key_down(key_escape)) shut_down(game);
}

void run_frame_loop(Game& game) {
    for (;;) run_frame(game);
}

}  // namespace kw
