// Placeholder until this part is built.
#include "world/map_file.h"
#include "frame/game.h"
namespace kw {
int32_t load_map(Game&, const std::string&) { return 0; }
void derive_blocked_layer(Game&) {}
void build_minimap_image(Game&) {}
int32_t parse_cell(const std::string&, size_t, size_t) { return 0; }
}  // namespace kw
