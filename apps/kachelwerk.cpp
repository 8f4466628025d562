// kachelwerk: the engine on a real screen.
//
// Takes no arguments and reads no settings: the data lies in folders beside
// the executable, which is made the working directory first so that every
// relative data path, and the screenshot, resolve against it. The user's
// folder ($XDG_DATA_HOME/kachelwerk) lies over it: its maps and packs are
// read first, and the screenshot goes there when the program folder takes
// no writes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frame/frame_loop.h"
#include "frame/game.h"
#include "frame/start_up.h"
#include "platform/sdl/sdl_backend.h"

int main() {
    const std::string folder = kw::executable_folder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kachelwerk: cannot enter the program folder %s\n", folder.c_str());
        return 1;
    }
    std::unique_ptr<kw::Backend> backend = kw::make_sdl_backend();
    kw::Platform platform(*backend, ".");
    platform.files().set_user_folder(kw::user_data_folder());
    kw::Game game(platform);
    kw::start_up(game);
    kw::run_frame_loop(game);
}
