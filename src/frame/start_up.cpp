#include "frame/start_up.h"

#include <new>
#include <string>

#include "frame/config.h"
#include "frame/game.h"

namespace kw {

namespace {

const char* const program_ends = "\rProgramm muss beendet werden !";
const char* const out_of_memory_message = "Nicht genug Arbeitsspeicher, um die Daten zu laden !\rProgramm muss beendet werden !";

std::string screen_message(bool blank_after_keinen) {
    return std::string("Konnte keinen") + (blank_after_keinen ? " " : "") + std::to_string(screen_width) + "x" +
           std::to_string(screen_height) + " " + std::to_string(screen_depth) + "Bit Screen erstellen !" +
           program_ends;
}

void check_platform(Game& game) {
    Platform& p = game.platform;
    if (!p.init_screen_system())
        fatal_error(game, std::string("DirectX konnte nicht gefunden werden !") + program_ends, MessageIcon::warning);
    if (!p.init_mouse())
        fatal_error(game, std::string("Maus konnte nicht erkannt werden !") + program_ends, MessageIcon::warning);
    if (!p.init_keyboard())
        fatal_error(game, std::string("Tastatur konnte nicht erkannt werden !") + program_ends,
                    MessageIcon::warning);
    if (!p.load_font(small_font, "Courier New", 8))
        fatal_error(game, "Konnte den Standart-Font Courier New nicht laden !", MessageIcon::warning);
    p.load_font(panel_font, "Courier New", 9);  // a failure here is not reported
}

void open_display(Game& game) {
    Platform& p = game.platform;
    if (windowed == 0) {
        if (!p.open_screen(screen_width, screen_height, screen_depth, program_title))
            fatal_error(game, screen_message(true), MessageIcon::warning);
    } else if (p.open_window(1, 0, 0, 810, 610, program_title)) {
        if (!p.open_windowed_screen(1, 0, 0, screen_width, screen_height, false))
            fatal_error(game, screen_message(false), MessageIcon::warning);
    }
}

// The start-up objects stand on (1, 2), (10, 10) and (9, 9): a smaller map
// would put them outside the grid, so it is refused like a missing one.
bool map_holds_start_objects(const Game& game) { return game.map_grid.width >= 10 && game.map_grid.height >= 10; }

}  // namespace

void fatal_error(Game& game, const std::string& text, MessageIcon icon) {
    game.platform.message_box("Fehler", text, icon);
    game.platform.end_program(1);
}

namespace {
void start_up_steps(Game& game);
}  // namespace

void start_up(Game& game) {
    // Memory that runs out anywhere on the way (a pack too large for the
    // machine) ends the program with a box, like every other start-up failure.
    try {
        start_up_steps(game);
    } catch (const std::bad_alloc&) {
        game.platform.close_screen();
        fatal_error(game, out_of_memory_message, MessageIcon::warning);
    }
}

namespace {

void start_up_steps(Game& game) {
    // Step 1, making the program folder the working directory, is done by the
    // program before the platform is made: data paths resolve against it.
    game.tiles = make_tile_set();
    game.map_grid = MapGrid{};

    game.kinds = KindList{};
    game.kinds.next_sprite_slot = first_kind_sprite_slot;
    game.objects = ObjectList{};
    game.commands = CommandState{};
    game.commands.command_mode = 1;
    game.commands.chosen_build_kind = no_kind;
    game.path = PathSearch{};
    game.path.wave_top = -1;

    check_platform(game);
    load_object_kinds(game);
    open_display(game);

    game.platform.set_colour_key(255, 0, 255);
    load_tile_types(game);
    load_object_images(game);

    const std::string map_message =
        std::string("Konnte Map '") + start_map_name + "' nicht laden !" + program_ends;
    if (!load_map(game, std::string(maps_folder) + start_map_name) || !map_holds_start_objects(game))
        fatal_error(game, map_message, MessageIcon::warning);

    create_start_objects(game);
    begin_fast_timing(game);

    game.clock.last_frame_clock = game.platform.now_ms();
    game.camera.camera_x = 500.0f;
}

}  // namespace

void begin_fast_timing(Game& game) {
    Backend& b = game.platform.backend();
    b.raise_priority();
    game.timer.timer_period = b.timer_min_period();
    b.begin_timer_period(game.timer.timer_period);
}

void end_fast_timing(Game& game) { game.platform.backend().end_timer_period(game.timer.timer_period); }

void shut_down(Game& game) {
    end_fast_timing(game);
    game.platform.end_program(0);
}

}  // namespace kw
