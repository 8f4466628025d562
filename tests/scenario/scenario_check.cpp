// Runs one kachelwerk-sim scenario and checks its output.
//
//   scenario_check SIM DATA SCRIPT
//
// The script's lines "#> PATTERN" are regular expressions (ECMAScript) that
// must match output lines in order, each a later line than the previous one.
// "#! STATUS" sets the expected exit status (default 0); "#clock MS" starts
// the clock at MS.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: scenario_check SIM DATA SCRIPT\n";
        return 2;
    }
    const std::string sim = argv[1], data = argv[2], script = argv[3];
    std::ifstream in(script);
    std::vector<std::string> patterns;
    int expected_status = 0;
    std::string clock;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#> ", 0) == 0) patterns.push_back(line.substr(3));
        else if (line.rfind("#! ", 0) == 0) expected_status = std::stoi(line.substr(3));
        else if (line.rfind("#clock ", 0) == 0) clock = line.substr(7);
    }

    std::string command = quote(sim) + " --data " + quote(data) + (clock.empty() ? "" : " --clock " + clock) + " " +
                          quote(script);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::cerr << "cannot run " << command << "\n";
        return 1;
    }
    std::vector<std::string> output;
    std::string current;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            output.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    if (!current.empty()) output.push_back(current);
    const int raw = pclose(pipe);
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;

    auto show_output = [&] {
        for (const std::string& l : output) std::cerr << "  | " << l.substr(0, 2000) << "\n";
    };
    if (status != expected_status) {
        std::cerr << "exit status " << status << ", expected " << expected_status << "\n";
        show_output();
        return 1;
    }
    size_t next = 0;
    for (const std::string& p : patterns) {
        const std::regex re(p);
        bool found = false;
        while (next < output.size() && !found) found = std::regex_search(output[next++], re);
        if (!found) {
            std::cerr << "pattern not found in order: " << p << "\n";
            show_output();
            return 1;
        }
    }
    std::cout << patterns.size() << " patterns matched\n";
    return 0;
}
