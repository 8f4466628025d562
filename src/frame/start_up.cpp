/*
 * Brings the game from nothing to its first frame, and ends it again. start_up runs the whole
 * chain inside start_up_guarded: state reset, platform checks, data and pictures, map, first
 * objects, path search, timing and clock. Each step builds on what earlier ones left in the Game,
 * so their order matters. Platform failures go straight to fatal_error, while faults in the data
 * go to a ProblemSink, which decides whether loading goes on.
 */
#include "frame/start_up.h"

#include <functional>
#include <new>
#include <string>

#include "assets/sprites.h"
#include "base/colours.h"
#include "base/config.h"
#include "base/messages.h"
#include "frame/data_digest.h"
#include "frame/game.h"
#include "platform/data_problems.h"
#include "platform/fatal_error.h"

namespace kw {

namespace {

std::string screen_message(bool blank_after_keinen) {
    return msg::no_screen(screen_width, screen_height, screen_depth, blank_after_keinen);
}

void check_platform(Game& game) {
    Platform& p = game.platform;
    if (!p.init_screen_system()) fatal_error(p, msg::no_screen_system(), MessageIcon::warning);
    if (!p.init_mouse()) fatal_error(p, msg::no_mouse(), MessageIcon::warning);
    if (!p.init_keyboard()) fatal_error(p, msg::no_keyboard(), MessageIcon::warning);
    if (!p.load_font(small_font, "Courier New", 8)) fatal_error(p, msg::no_standard_font, MessageIcon::warning);
    p.load_font(panel_font, "Courier New", 9);  // a failure here is not reported
}

void open_display(Game& game) {
    Platform& p = game.platform;
    if (windowed == 0) {
        if (!p.open_screen(screen_width, screen_height, screen_depth, program_title))
            fatal_error(p, screen_message(true), MessageIcon::warning);
    } else if (p.open_window(1, 0, 0, 810, 610, program_title)) {
        if (!p.open_windowed_screen(1, 0, 0, screen_width, screen_height, false))
            fatal_error(p, screen_message(false), MessageIcon::warning);
    }
}

// A map too small for every start tile would put a start-up object outside
// the grid, so it is refused like a missing one.
const StartTile* start_tile_outside(const Game& game) {
    // Returns the first tile that does not fit, so that the refusal can name it; null means that
    // all fit.
    for (const StartTile& t : start_tiles)
        if (!game.map_grid.in_map(t.x, t.y)) return &t;
    return nullptr;
}

}  // namespace

// Only std::bad_alloc is caught; any other exception passes through to the caller.
void start_up_guarded(Game& game, const std::function<void(Game&)>& steps) {
    // Memory that runs out anywhere on the way (a pack too large for the
    // machine) ends the program with a box, like every other start-up failure.
    try {
        steps(game);
    } catch (const std::bad_alloc&) {
        // Memory can run out before open_display has run, so close_screen must accept a call with
        // no screen open. It comes first because fatal_error does not come back.
        game.platform.close_screen();
        fatal_error(game.platform, msg::out_of_memory(), MessageIcon::warning);
    }
}

void start_up_pictures(Game& game) {
    EndAtFirstProblem end(game.platform);
    start_up_pictures(game, end);
}

void start_up_pictures(Game& game, ProblemSink& problems) {
    // Step 1, making the program folder the working directory, is done by the
    // program before the platform is made: data paths resolve against it.
    game.tiles = make_tile_set();
    // Everything the loaders fill is reset first, so nothing of an earlier game is left under the
    // new data. The fields set after each reset are those whose start value differs from the
    // type's default.
    game.map_grid = MapGrid{};

    game.kinds = KindList{};
    game.kinds.next_sprite_slot = first_kind_sprite_slot;
    game.objects = ObjectList{};
    game.commands = CommandState{};
    game.commands.command_mode = order_mode;
    game.commands.chosen_build_kind = no_kind;
    game.path = PathSearch{};
    game.path.wave_top = -1;
    // With the caches off every step is the wave itself.
    game.path.literal_waves = !game.platform.caches_on();

    check_platform(game);
    // The kinds are read before the display opens, but their pictures only after it, because
    // load_object_images needs both the kinds and the tile set filled by load_tile_types.
    load_object_kinds(game.platform, game.kinds, problems);
    open_display(game);

    game.platform.set_colour_key(colour_key_red, colour_key_green, colour_key_blue);
    load_tile_types(game.platform, game.tiles, problems);
    load_object_images(game.platform, game.kinds, game.tiles, problems);
    create_minimap_sprites(game.platform, game.minimap);
}

void start_up(Game& game) {
    start_up_guarded(game, [](Game& g) {
        start_up_pictures(g);
        EndAtFirstProblem end(g.platform);
        // The result is not looked at, since this sink ends the program at the first problem; the
        // steps below can count on a map that holds every start tile.
        load_start_map(g, end);

        create_start_objects(g);
        ready_path_search(g.map_grid, g.path);
        ready_route_questions(g);
        // Timing and clock come after the slow loading, so the first frame does not count the
        // loading as time passed.
        begin_fast_timing(g);
        start_frame_clock(g);
        note_data_digest(g);
    });
}

bool load_start_map(Game& game, ProblemSink& problems) {
    const std::string path = std::string(maps_folder) + start_map_name;
    auto refuse = [&](const std::string& reason) {
        problems.report({path, "", reason, msg::no_map(start_map_name), MessageIcon::warning, false});
        return false;
    };
    if (!load_map(game, path)) {
        // load_map tells only that it failed, so the reason is worked out afterwards: a path that
        // does not resolve is missing, anything else was found but is no usable map.
        if (!game.platform.files().resolve(path)) return refuse("missing (or not a regular file)");
        return refuse("not a map: empty, a first line of fewer than 3 characters, or more than " +
                      std::to_string(max_map_cells) + " cells");
    }
    // The map is already in game.map_grid here and stays there after a refusal. A start tile (12,
    // 5) on a map of 10 x 8 cells, for example, is reported with both the size and the tile.
    if (const StartTile* t = start_tile_outside(game))
        return refuse(std::to_string(game.map_grid.width) + " x " + std::to_string(game.map_grid.height) +
                      " cells: a first unit's tile (" + std::to_string(t->x) + ", " + std::to_string(t->y) +
                      ") lies outside");
    return true;
}

void start_frame_clock(Game& game) {
    game.clock.last_frame_clock = game.platform.now_ms();
    game.camera.camera_x = 500.0f;
}

void begin_fast_timing(Game& game) {
    Backend& b = game.platform.backend();
    b.raise_priority();
    // The period is kept in the game because end_fast_timing must hand back the same value.
    game.timer.timer_period = b.timer_min_period();
    b.begin_timer_period(game.timer.timer_period);
}

void end_fast_timing(Game& game) { game.platform.backend().end_timer_period(game.timer.timer_period); }

void shut_down(Game& game) {
    // The timer period has to be given back first, as end_program does not return.
    end_fast_timing(game);
    game.platform.end_program(0);
}

}  // namespace kw
