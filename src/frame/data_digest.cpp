/*
 * Keeps in the game the digest that saves are matched against.
 */
#include "frame/data_digest.h"

#include "frame/game.h"

namespace kw {

// Stored as a copy, so later file reads leave it unchanged.
void note_data_digest(Game& game) { game.data.digest = game.platform.files().reads_digest(); }

uint64_t data_digest(const Game& game) { return game.data.digest; }

}  // namespace kw
