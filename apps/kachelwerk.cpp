// kachelwerk: the engine on a real screen.
//
// Takes no arguments and reads no settings: the data lies in folders beside
// the executable, which is made the working directory first so that every
// relative data path, and the screenshot, resolve against it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "platform/sdl/sdl_backend.h"

namespace {

std::string executable_folder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main() {
    const std::string folder = executable_folder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kachelwerk: cannot enter the program folder %s\n", folder.c_str());
        return 1;
    }
    std::unique_ptr<kw::Backend> backend = kw::make_sdl_backend();
    kw::Platform platform(*backend, ".");
    kw::Game game(platform);
    kw::start_up(game);
    kw::run_frame_loop(game);
}
