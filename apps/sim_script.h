// The headless runner's script language: one command a line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

struct SimCommand {
    enum Kind {
        skip, mouse, mouse_tile, mouse_object, hold, release, focus, frames, dump, info, grid, path, shot, key, map,
        minimap, unit, save, load
    };
    Kind kind = skip;
    int32_t a = 0, b = 0, c = 0, d = 0;  // numbers of the command, in order
    std::string word;                    // button name, on/off, key name or file name
    std::vector<int32_t> keys;           // scan codes of a key command
};

// Scan codes for a key name of the key command: one name or several joined
// by '+' ("ctrl+z"); false for an unknown name.
bool key_codes(const std::string& name, std::vector<int32_t>& codes);

// Reads one line; false with a reason when the line is not a command.
bool parse_sim_line(const std::string& line, SimCommand& command, std::string& error);

// Whether the command prints one JSON line of its own (dump, info, grid, path);
// other lines of the output are events ({"event":...}).
bool prints_line(SimCommand::Kind kind);

}  // namespace kw
