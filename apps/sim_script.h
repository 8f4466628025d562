// The headless runner's script language: one command a line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

struct SimCommand {
    enum Kind { skip, mouse, hold, release, focus, frames, dump, info, grid, path, shot, key } kind = skip;
    int32_t a = 0, b = 0, c = 0, d = 0;  // numbers of the command
    std::string word;                    // button name, on/off, or file name
    std::vector<int32_t> keys;           // scan codes of a key command
};

// Scan codes for a key name of the key command: one name or several joined
// by '+' ("ctrl+z"); false for an unknown name.
bool key_codes(const std::string& name, std::vector<int32_t>& codes);

// Reads one line; false with a reason when the line is not a command.
bool parse_sim_line(const std::string& line, SimCommand& command, std::string& error);

}  // namespace kw
