// Runs one kachelwerk-sim scenario and checks its output.
//
//   scenario_check SIM DATA SCRIPT
//
// The script's expectation lines are described in expectations.h.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "expectations.h"

namespace {

// Makes one shell word of the text. Nothing is special to the shell inside single quotes except
// the quote itself, which is written by closing, adding an escaped quote and reopening: it's
// becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

// Exits with 0 when everything held, 1 when the run could not start or something failed, and 2 for
// wrong arguments or an unreadable script.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: scenario_check SIM DATA SCRIPT\n";
        return 2;
    }
    const std::string sim = argv[1], data = argv[2], script_path = argv[3];
    std::ifstream in(script_path);
    if (!in) {
        std::cerr << "cannot read " << script_path << "\n";
        return 2;
    }
    kw::scenario::ScenarioScript script;
    std::string error;
    if (!kw::scenario::read_scenario(in, script, error)) {
        std::cerr << script_path << ": " << error << "\n";
        return 2;
    }

    // popen hands this line to the shell, hence the quoting of every argument.
    std::string command = quote(sim) + " --data " + quote(data) +
                          (script.clock.empty() ? "" : " --clock " + quote(script.clock)) + " " + quote(script_path);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::cerr << "cannot run " << command << "\n";
        return 1;
    }
    std::vector<std::string> output;
    std::string current;
    // c is an int so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            output.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    // Keeps a last line that lacks its newline.
    if (!current.empty()) output.push_back(current);
    const int raw = pclose(pipe);
    // pclose gives a wait status, not an exit code; an abnormal end counts as 128.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;

    std::vector<std::string> failures = kw::scenario::check_output(script, output);
    // Goes to the front, ahead of the failed checks.
    if (status != script.expected_status)
        failures.insert(failures.begin(),
                        "exit status " + std::to_string(status) + ", expected " + std::to_string(script.expected_status));
    if (!failures.empty()) {
        for (const std::string& f : failures) std::cerr << "FAILED " << f << "\n";
        std::cerr << "output:\n";
        for (const std::string& l : output) std::cerr << "  | " << l.substr(0, 300) << (l.size() > 300 ? "..." : "") << "\n";
        return 1;
    }
    size_t checks = 0;
    for (const auto& e : script.expectations) checks += e.checks.size();
    std::cout << checks << " checks held\n";
    return 0;
}
