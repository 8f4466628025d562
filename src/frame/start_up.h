// Start-up, fast timing and the two ways the program ends.
#pragma once
#include <functional>

namespace kw {

struct Game;
class ProblemSink;

// Steps 1-11 of start-up: configuration, platform checks, data, display,
// pictures, map, first objects, fast timing, frame clock and camera. Ends the
// program through fatal_error on any failure.
void start_up(Game& game);
// Its steps up to the map: configuration, platform checks, the kinds file,
// the display, the colour key, every picture and the minimap sprites (shared
// with the editor).
void start_up_pictures(Game& game);
// The same, telling every problem of the data to the sink (a sink that
// returns lets it go on as far as the data allows).
void start_up_pictures(Game& game, ProblemSink& problems);
// Step 8: "Maps\TestMap.map", which must hold the first objects' tiles;
// false (told to the sink) when it does not load.
bool load_start_map(Game& game, ProblemSink& problems);
// Its last step: the frame clock and the camera's start value.
void start_frame_clock(Game& game);
// Runs start-up steps so that memory running out on the way ends the
// program with a box like every other start-up failure.
void start_up_guarded(Game& game, const std::function<void(Game&)>& steps);
void begin_fast_timing(Game& game);
void end_fast_timing(Game& game);
[[noreturn]] void shut_down(Game& game);

}  // namespace kw
