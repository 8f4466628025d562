// Saving and loading a game.
//
// A save holds everything the next frames depend on: the frame clock, the
// camera and the mouse tile, the selection and command state, the menu's
// latch and the panel, the path search's answers and reach, the grid's
// `blocked` and `path_mark` layers, and every object record in creation
// order with the list order beside it. Clock readings are kept relative to
// the clock at the moment of saving, so a loaded game goes on at once as if
// no time had passed. The tiles, the kinds and the pictures come from the
// data, which the save names by its digest; a save is loaded only onto the
// data it was made with.
//
// A save that is cut short, damaged, not a save, from a newer version or
// made with other data is refused with a short German reason, and the game
// stays as it was. Files are written through the file system's safe
// writer, so a failed save leaves the old one whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

struct Game;

inline constexpr uint32_t save_format_version = 1;
// A save is read whole; a longer file is refused as damaged.
inline constexpr size_t max_save_bytes = size_t{1} << 30;

// The game as the bytes of a save.
std::string save_game_bytes(Game& game);
// Loads the bytes of a save; false with the reason (msg::...) when they are
// refused, and then nothing of the game has changed.
bool load_game_bytes(Game& game, std::string_view bytes, std::string& reason);

// A save file in the program folder (a data path such as
// "Spielstand.sav"), written safely, or in the user folder when the program
// folder takes no writes (in_user_folder tells); false with the reason.
// Loading takes the user folder's file when there is one.
bool save_game_file(Game& game, const std::string& path, std::string& reason, bool* in_user_folder = nullptr);
bool load_game_file(Game& game, const std::string& path, std::string& reason);

// F5 saves the game to save_file_name, F9 loads it, once per press, each
// leaving a note on the status line. The frame runs it after the flip, so a
// save holds a whole frame and a loaded game starts with the next one.
void run_save_keys(Game& game);

}  // namespace kw
