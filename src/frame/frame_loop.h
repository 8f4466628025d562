// The frame loop.
#pragma once
#include <cstdint>

namespace kw {

struct Game;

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
void take_screenshot(Game& game);

}  // namespace kw
