// Checking a whole data pack at once: every problem start-up would stop at,
// and the data that loads but does not say what it seems to.
#pragma once
#include <string>
#include <vector>

#include "platform/data_problems.h"

namespace kwpack {

struct PackCheck {
    std::vector<kw::DataProblem> problems;  // in the order start-up meets them; each once
    std::vector<std::string> notes;         // what could not be checked, and why
};

// Reads the pack in the program folder `root` the way start-up does (on the
// headless backend), collecting every problem instead of ending at the first.
PackCheck check_pack(const std::string& root);

// The problem as lines for a terminal, in UTF-8.
std::string problem_text(const kw::DataProblem& problem);

}  // namespace kwpack
