// The real screen on SDL2 (placeholder until built).
#pragma once
#include "platform/platform.h"
namespace kw {
std::unique_ptr<Backend> make_sdl_backend();
}  // namespace kw
