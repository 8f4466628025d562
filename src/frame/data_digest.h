// What data a game was started from: one digest of the bytes of every data
// file that start-up read (the kinds file and its timing files, every
// picture, the map), taken when start-up is done. A saved game carries it,
// so that it is loaded only onto the same data.
#pragma once
#include <cstdint>

namespace kw {

struct Game;

// Takes the digest of the files read up to now; start-up calls it last.
void note_data_digest(Game& game);
// The digest start-up took; 0 before.
uint64_t data_digest(const Game& game);

}  // namespace kw
