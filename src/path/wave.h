// The wave path search on the map grid's path_mark layer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/tiles.h"

namespace kw {

struct PathCaches;

// The path search of one grid: its answers and the wave's reach, plus what
// it keeps between calls. It watches the grid it last worked on, which tells
// it of every change of `blocked`. Copies and assignments carry the three
// values and none of the rest.
class PathSearch final : public GridWatcher {
public:
    int32_t wave_top = -1;
    int32_t next_step_x = 0;
    int32_t next_step_y = 0;
    // Every step answered by a wave of its own, with nothing kept between
    // calls and nothing worked out ahead: the slow way, which sessions are
    // held against. Copies start without it; assignments leave it be.
    bool literal_waves = false;

    PathSearch();
    PathSearch(const PathSearch& other);
    PathSearch& operator=(const PathSearch& other);
    ~PathSearch();

    void blocked_changing(MapGrid& grid, int32_t cell, int32_t old_value, int32_t new_value) override;
    void marks_wanted(MapGrid& grid) override;
    void marks_written(MapGrid& grid, int32_t cell) override;
    void grid_replaced(MapGrid& grid) override;

    PathCaches& caches() { return *caches_; }

private:
    void detach();
    std::unique_ptr<PathCaches> caches_;
    MapGrid* grid_ = nullptr;
    friend struct PathAccess;
};

enum PathResult : int32_t { path_unreachable = 0, path_step = 1, path_arrived = 2 };

// Spreads the wave from the source until it reaches the stop tile; 0 when the
// source is blocked.
int32_t spread_wave(MapGrid& grid, PathSearch& search, int32_t source_x, int32_t source_y, int32_t stop_x,
                    int32_t stop_y);
// The next tile from (from_x, from_y) towards (to_x, to_y).
int32_t next_path_step(MapGrid& grid, PathSearch& search, int32_t from_x, int32_t from_y, int32_t to_x,
                       int32_t to_y);

// The wave_top the first wave on the grid sets: W x H x 0.66 rounded.
int32_t first_wave_top(const MapGrid& grid);

// Makes ready what the search keeps about a freshly loaded map (its mask of
// walls and its scratch), so that the first frame that asks for a path
// does not spend the time; the answers are the same without it.
void ready_path_search(MapGrid& grid, PathSearch& search);

struct PathQuestion {
    int32_t from_x, from_y, to_x, to_y;
};
// The questions the next calls of next_path_step will ask, in that order.
// The new journeys among them are worked out ahead, on worker threads when
// there are several, so that the calls find them ready; their answers are
// the same with or without this.
void prepare_path_steps(MapGrid& grid, PathSearch& search, const std::vector<PathQuestion>& questions);
// Starts working out those new journeys on worker threads beside the
// caller, for prepare_path_steps to take up if it is given the same
// questions with nothing changed in between; the answers are the same with
// or without this.
void start_path_steps(MapGrid& grid, PathSearch& search, const std::vector<PathQuestion>& questions);

}  // namespace kw
