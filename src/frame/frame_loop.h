// The frame loop.
#pragma once
#include <cstdint>
#include <string>

namespace kw {

struct Game;
class Platform;

// Measures the frame time from the clock reading t (never 0, 32-bit wrap).
// The map pass, the first drawing step of every frame: clears, draws the
// visible tiles, picks the tile under the mouse, draws the target marker,
// orders the objects and refreshes the minimap view.
void draw_map(Game& game);
int32_t measure_frame_time(int32_t& last_frame_clock, int32_t t);
// One frame: input, timing, map, objects, panel, menu, cursor, scrolling,
// commands, screenshot, flip, Escape test.
void run_frame(Game& game);
[[noreturn]] void run_frame_loop(Game& game);
// Saves the back buffer as the screenshot file; when it went to the user
// folder, standard error and the status line say where.
void take_screenshot(Game& game);
// The words for a file saved in the user folder: saved + " in " + the folder.
std::string saved_in_user_folder(const Platform& p, const std::string& saved);
// A line of Windows-1252 text on standard error, in the terminal's UTF-8.
void tell_on_standard_error(const std::string& note);

}  // namespace kw
