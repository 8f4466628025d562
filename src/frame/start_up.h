// Start-up, fast timing and the two ways the program ends.
#pragma once

namespace kw {

struct Game;

// Steps 1-11 of start-up: configuration, platform checks, data, display,
// pictures, map, first objects, fast timing, frame clock and camera. Ends the
// program through fatal_error on any failure.
void start_up(Game& game);
void begin_fast_timing(Game& game);
void end_fast_timing(Game& game);
[[noreturn]] void shut_down(Game& game);

}  // namespace kw
