// Placeholder until the SDL backend is built.
#include "platform/sdl/sdl_backend.h"
namespace kw {
std::unique_ptr<Backend> make_sdl_backend() { return nullptr; }
}  // namespace kw
