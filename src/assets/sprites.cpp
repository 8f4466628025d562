// Placeholder until this part is built.
#include "assets/sprites.h"
#include "frame/game.h"
namespace kw {
void load_object_images(Game&) {}
void sort_frame_names(std::vector<std::string>&) {}
}  // namespace kw
