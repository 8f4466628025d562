// The one way a start-up or data failure ends the program.
#pragma once
#include <string>

#include "platform/platform.h"

namespace kw {

// Shows a "Fehler" box and ends the program with a non-zero status.
[[noreturn]] void fatal_error(Platform& platform, const std::string& text, MessageIcon icon);

}  // namespace kw
