// JSON lines the headless runner prints.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "frame/game.h"

namespace kw {

// A document of the runner, its keys in the order they were put in.
using SimJson = nlohmann::ordered_json;

// A JSON string value of 8-bit Windows-1252 text, converted to UTF-8.
SimJson json_text(const std::string& cp1252);
// A float32 as a number value; json_line prints it exactly.
SimJson json_float(float v);
// The document on one line. Every float value is one that json_float made: it
// prints so that it reads back as the same float32, in its shortest form
// (1148, 0.09, 35.77709), not as the double it is stored as; not-finite
// floats print as null. Everything else prints as the library writes it.
std::string json_line(const SimJson& document);

SimJson dump_json(const Game& game);
SimJson info_json(const Game& game);
SimJson grid_json(const Game& game);
// {"result":R,"next_step_x":X,"next_step_y":Y,"path_mark":[...]} after a path step.
SimJson path_json(const Game& game, int32_t result);
// What the minimap view shows after the last frame, against the map's
// picture under it: {"terrain":N,"marks":N,"frame":N,...} in pixels, where
// terrain is the picture's painted (not black) pixels, marks the view's
// pixels of another colour than the picture that are not black, frame the
// black pixels of the view where the picture is painted.
SimJson minimap_json(const Game& game);

}  // namespace kw
