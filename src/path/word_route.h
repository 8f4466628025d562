// The route of one journey worked out 64 cells at a time, on bit rows of
// the walls. Private to the path search.
//
// With M the distance along the grid from the target to the unit, ignoring
// walls, call the excess of a cell c its walking distance from the target
// plus its grid distance to the unit, less M. A step towards the unit keeps
// the excess, a step away from it adds two, so the cells of excess 2j are
// those reached from the target with j steps away from the unit and no
// fewer. Level 0 is the target and every open cell it reaches by steps
// towards the unit; level j + 1 adds the open neighbours of level j and
// again everything they reach by steps towards the unit. Each level is one
// sweep over bit rows: the rows above the unit top down (a row takes the
// cells below those of the row above, then spreads sideways towards the
// unit's column), the rows below it bottom up, the unit's row last. The
// unit's level J gives its distance M + 2J, and the level of each cell its
// walking distance, so the route (the first of left, right, up, down one
// step nearer the target, tile after tile) is read off the levels: a step
// away from the unit goes one nearer the target when it keeps the level,
// a step towards it when it lowers the level by one.
//
// On open ground the unit is met at level 0, and a journey costs its
// rectangle in words of 64 cells plus its length. A later level costs the
// words its new cells lie in, so each detour of two steps costs about the
// cells it adds. Past a bound of work set by the rectangle's size the search
// gives up and leaves the journey to the cell-by-cell search.
//
// The search's rows run along the longer side of the rectangle: the map's
// rows, or its columns when the journey runs farther up or down than
// sideways (a level costs about a word and a row's visit for each of its
// rows, and a journey that is long and narrow then takes few rows of many
// words). When the target lies at the far end of the search's rows from the
// unit they are taken mirrored, so that on the rectangle the spread towards
// the unit always runs towards higher bits, where one addition carries it
// along a row's open cells. The levels are walking distances, the same in
// any layout; only the route read off them follows the map's order of left,
// right, up, down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kw {

// The map's open cells as bit rows, for every search on the map: made from
// the wall mask when it is made anew and kept in step with it cell by cell,
// and only read while searches run. Four ways: rows of the map and rows of
// its columns (the map transposed), each also mirrored. A journey's search
// runs its rows along the longer side of its rectangle, so that a long and
// narrow journey takes few rows of many words, not many rows of one.
struct WordWalls {
    // By layout (row_layout, column_layout, each then mirrored): rows 0 to
    // the last of the layout; in each a guard word, then bit 64 + x for
    // column x, then a guard word. Mirrored, x is at span - x.
    std::vector<uint64_t> open[4];
    int32_t row_words[2] = {};  // of the map's rows and of its columns
    int32_t stride = 0;
    int32_t span_across = 0;  // the mirror of the columns' layout: the map's height + 1
};

// The most words of box a thread keeps between searches (16 MB).
inline constexpr size_t kept_box_words = size_t{1} << 21;
// The most bit rows of its box a search works in: the cells made, the new
// cells of the level before and of this one, the cells of odd levels, and
// in a search for several journeys the cells their routes passed.
inline constexpr size_t most_box_planes = 5;

// What one search works in: the bit rows of the box it covers, kept from one
// search to the next up to kept_box_words; a search over a larger box takes
// a block of its own, given back after it, and leaves the kept one as it
// was. Each worker has its own.
struct WordRouteScratch {
    std::unique_ptr<uint64_t[]> words;  // the kept block
    size_t size = 0;
    std::unique_ptr<uint64_t[]> large;  // a larger box's, during its search
    std::vector<int32_t> spans;    // by box row: the words its new cells of a level lie in
    std::vector<int32_t> rows[2];  // the box rows with new cells of a level
    std::vector<int32_t> marks;    // by box row: the last level with new cells beside it
    // Of a search for several journeys: the cells their routes passed so
    // far, open addressing by cell, with the journey and the step of each.
    std::vector<int32_t> passed;
    std::vector<uint64_t> passed_at;
};

// The routes of a search for several journeys, by journey: whether it has
// one, and its steps (0 left, 1 right, 2 up, 3 down) in
// steps[begin[i], end[i]). Kept by a thread from one search to the next.
struct GroupRoutes {
    std::vector<uint8_t> steps;
    std::vector<size_t> begin, end;
    std::vector<uint8_t> served;
    size_t bytes() const {
        return steps.capacity() + (begin.capacity() + end.capacity()) * sizeof(size_t) + served.capacity();
    }
};

// Makes the bit rows from the wall mask (nonzero where a unit may not
// step, rows of `stride` bytes with the map's edges walled).
void make_word_walls(WordWalls& walls, int32_t stride, const std::vector<uint8_t>& closed);
// One cell of the wall mask became blocked or walkable.
void word_wall_changed(WordWalls& walls, int32_t cell, bool now_blocked);

// Makes the kept block hold boxes of `words` words (at most kept_box_words;
// a larger block kept from another map is given back) with its pages
// written: the first search on a fresh block pays for every page it touches
// as the system hands it over, which on a large map is about as long as the
// search itself.
void ready_word_scratch(WordRouteScratch& scratch, size_t words);

// The route from `from` to `target` on the wall mask `closed`, whose bit
// rows are `walls`: true with its cells in `cells`, from the unit's tile to
// the target, or none when the unit is walled off or farther than wave_top
// steps; false when the search gave up (cells then untouched). Both ends
// must be open.
bool word_route(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls, WordRouteScratch& scratch,
                int32_t wave_top, int32_t from, int32_t target, std::vector<int32_t>& cells);
// The same with the route as its steps, packed as they are read: step i
// (0 left, 1 right, 2 up, 3 down) in the bits 2 (i mod 4) up of moves[i / 4],
// and their number in `steps` (none when there is no route).
bool word_route_steps(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls,
                      WordRouteScratch& scratch, int32_t wave_top, int32_t from, int32_t target,
                      std::vector<uint8_t>& moves, int32_t& steps);

// The routes of several journeys to one target from one search, whose
// levels are taken relative to `reference` instead of a unit: a cell on a
// walk from a unit A to the target that is as short as can be has an excess
// no larger than A's, so once the level A is met at is made, so is every
// cell of its route and every neighbour one nearer; and a step keeps or
// lowers the level by the same rule as for the reference. The search runs
// until every unit is met (or gives up), then each route is read off the
// levels from its unit, up to the first cell an earlier route passed, whose
// rest it takes: a cell has one route to the target. A reference with the
// units inside its rectangle with the target keeps each unit's level its
// own detour's; it need not be open. `routes` gets the route from each of
// `froms` and whether it has one: a journey the search could not answer (its unit walled off, too far, or met
// past the search's levels or bound of work) is left to a search of its
// own. With more than `most_left` units still to meet after eight levels
// the search stops there. Answers the most scratch the search held.
size_t word_group_routes(int32_t stride, const std::vector<uint8_t>& closed, const WordWalls& walls,
                         WordRouteScratch& scratch, int32_t wave_top, int32_t reference, int32_t target,
                         const std::vector<int32_t>& froms, size_t most_left, GroupRoutes& routes);

}  // namespace kw
