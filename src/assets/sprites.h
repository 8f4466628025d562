// Loading every picture into its sprite slot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

struct Game;

struct MinimapSize {
    int32_t minimap_width = 0;
    int32_t minimap_height = 0;
    int32_t minimap_half_width = 0;
};

// Cursor, marker, every kind's frames and thumbnail, the buttons and the two
// minimap sprites; sets the kinds' sizes. Ends the program on a missing picture.
void load_object_images(Game& game);
// Sorts frame file names: letters a..z as A..Z, bytes compared as signed
// chars, a prefix before the longer name.
void sort_frame_names(std::vector<std::string>& names);

}  // namespace kw
