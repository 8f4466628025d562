// JSON lines the headless runner prints.
#pragma once
#include <string>

#include "frame/game.h"

namespace kw {

// A JSON string literal of 8-bit Windows-1252 text, converted to UTF-8.
std::string json_string(const std::string& cp1252);
// A float32 printed so that it reads back as the same float32.
std::string json_float(float v);

std::string dump_json(const Game& game);
std::string info_json(const Game& game);
std::string grid_json(const Game& game);
// {"result":R,"next_step_x":X,"next_step_y":Y,"path_mark":[...]} after a path step.
std::string path_json(const Game& game, int32_t result);

}  // namespace kw
