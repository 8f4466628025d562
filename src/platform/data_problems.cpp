/*
 * Turns a loader's reported fault into the end of start-up, and words the reasons such reports
 * carry.
 */
#include "platform/data_problems.h"

#include "platform/fatal_error.h"

namespace kw {

void EndAtFirstProblem::report(const DataProblem& problem) {
    if (problem.message.empty()) return;
    // The display has to close first, since fatal_error does not return.
    if (problem.close_display) platform_.close_screen();
    fatal_error(platform_, problem.message, problem.icon);
}

std::string picture_fault(Platform& platform, const std::string& path) {
    if (!platform.files().resolve(path)) return "missing (or not a regular file)";
    // Any path that resolves gets this answer; the file is not opened again.
    return "not a BMP picture the engine reads, or larger than the picture budget";
}

std::string size_text(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace kw
