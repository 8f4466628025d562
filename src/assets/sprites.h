// Loading every picture into its sprite slot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

class Platform;
class ProblemSink;
struct KindList;
struct TileSet;

// Cursor, marker, every kind's frames and thumbnail and the buttons; sets the
// kinds' sizes. Frames and thumbnails must fit the cell box of the tile
// geometry. Ends the program on a missing or oversized picture.
void load_object_images(Platform& platform, KindList& kinds, const TileSet& tiles);
// The same, telling every problem to the sink and going on with the next
// picture.
void load_object_images(Platform& platform, KindList& kinds, const TileSet& tiles, ProblemSink& problems);
// Sorts frame file names: letters a..z as A..Z, bytes compared as signed
// chars, a prefix before the longer name.
void sort_frame_names(std::vector<std::string>& names);

}  // namespace kw
