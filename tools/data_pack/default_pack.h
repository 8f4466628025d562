// The engine's default data pack as a list of files, drawn from code.
#pragma once
#include <string>
#include <vector>

#include "mapgen/map_generator.h"

namespace kwpack {

struct PackFile {
    std::string path;   // relative to the program folder, '/' between parts, named as on the disk (UTF-8)
    std::string bytes;
};

// Tile pictures with their minimap colours, cursor, target marker, interface
// buttons, the start map and the object kinds with their animation frames.
// Every call gives the same bytes for the same start map.
std::vector<PackFile> default_pack_files(const kw::GeneratedMap& start_map);

}  // namespace kwpack
