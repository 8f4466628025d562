/*
 * Shows the box before calling end_program, because nothing here runs after that.
 */
#include "platform/fatal_error.h"

#include "base/messages.h"

namespace kw {

void fatal_error(Platform& platform, const std::string& text, MessageIcon icon) {
    platform.message_box(msg::error_title, text, icon);
    platform.end_program(1);
}

}  // namespace kw
