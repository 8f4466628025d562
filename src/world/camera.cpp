// Placeholder until this part is built.
#include "world/camera.h"
#include "frame/game.h"
namespace kw {
void scroll_camera(Game&) {}
}  // namespace kw
