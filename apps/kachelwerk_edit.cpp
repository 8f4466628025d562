// kachelwerk-edit: the map editor on a real screen.
//
//   kachelwerk-edit [MAP]
//
// MAP is a file name inside the program folder's Maps\ folder (TestMap.map
// when absent). Like the game, it makes the program folder the working
// directory first, so every data path resolves against it; the user's folder
// lies over it as over the game's, and takes the map when the program folder
// takes no writes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "editor/editor.h"
#include "frame/game.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: kachelwerk-edit [MAP]\n");
        return 2;
    }
    const std::string map = argc == 2 ? argv[1] : "TestMap.map";
    const std::string folder = kw::executable_folder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kachelwerk-edit: cannot enter the program folder %s\n", folder.c_str());
        return 1;
    }
    std::unique_ptr<kw::Backend> backend = kw::make_sdl_backend();
    kw::Platform platform(*backend, ".");
    platform.files().set_user_folder(kw::user_data_folder());
    kw::Game game(platform);
    kw::EditorState editor;
    kw::start_editor(game, editor, map);
    for (;;) kw::run_editor_frame(game, editor);
}
