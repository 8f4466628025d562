/*
 * Finds the screen pixel at which the pointer hits a given tile or object. Both searches use the
 * camera and object positions as they are now, so a point goes stale once the camera or the object
 * moves. On success only point is written, on failure only error. For an object, the pixels of its
 * picture are filtered down to those a click would reach, and the most central one is chosen.
 */
#include "sim_pointer.h"

#include <vector>

#include "base/config.h"
#include "objects/object_drawing.h"
#include "ui/mouse_commands.h"
#include "world/camera.h"
#include "world/projection.h"

namespace kw {

namespace {

// More frames than this are not worth a try: only the current one counts then.
constexpr int32_t most_frames_tried = 256;

// Takes 64-bit values so that positions far off the screen can be tested before they are narrowed
// to int32.
bool on_screen(int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < screen_width && y < screen_height; }

// Of the points, the one nearest their mean; the first in the list on a tie.
ScreenPoint middle_point(const std::vector<ScreenPoint>& points) {
    int64_t sx = 0, sy = 0;
    for (const ScreenPoint& p : points) sx += p.x, sy += p.y;
    const int64_t n = static_cast<int64_t>(points.size());
    // The list must not be empty, which object_click_point checks first. The result is one of the
    // points and not the mean itself, as the mean may fall into a hole of the picture.
    ScreenPoint best = points.front();
    int64_t best_distance = INT64_MAX;
    for (const ScreenPoint& p : points) {
        // Distances scaled by n to stay in whole numbers.
        const int64_t dx = p.x * n - sx, dy = p.y * n - sy;
        // For x values 0, 1 and 5 on one row, n is 3 and sx is 6, so dx is -6, -3 and 9 and the
        // point at 1 wins.
        const int64_t d = dx * dx + dy * dy;
        if (d < best_distance) best = p, best_distance = d;
    }
    return best;
}

}  // namespace

bool tile_centre_point(const Game& game, int32_t x, int32_t y, ScreenPoint& point, std::string& error) {
    // Tiles are numbered from 1, so width and height are themselves valid coordinates and 0 is
    // not.
    if (x < 1 || y < 1 || x > game.map_grid.width || y > game.map_grid.height) {
        error = "tile (" + std::to_string(x) + ", " + std::to_string(y) + ") is not on the map";
        return false;
    }
    const TileOrigin origin = tile_origin(game, x, y);
    // Widened before the addition so that the sum cannot overflow; the later narrowing fits
    // because on_screen has bounded both values.
    const int64_t cx = int64_t{origin.x} + game.tiles.half_tile_width;
    const int64_t cy = int64_t{origin.y} + game.tiles.half_tile_height;
    if (!on_screen(cx, cy)) {
        error = "the centre of tile (" + std::to_string(x) + ", " + std::to_string(y) + ") is off the screen";
        return false;
    }
    point = {static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
    return true;
}

bool object_click_point(const Game& game, int32_t id, ScreenPoint& point, std::string& error) {
    const ObjectNode* node = game.objects.head;
    while (node != nullptr && node->id != id) node = node->next;
    if (node == nullptr) {
        error = "there is no object " + std::to_string(id);
        return false;
    }
    const WorldObject& object = node->object;
    const ObjectPicture now = object_picture(game, object, object.Frame);
    if (!now.shown) {
        error = "object " + std::to_string(id) + " shows no picture";
        return false;
    }
    std::vector<ObjectPicture> frames;
    const ObjectType* kind = kind_of(game, object);
    const int32_t last_frame = kind->anims[static_cast<size_t>(object.Anim)].last_frame;
    // Frame numbers include last_frame: 3 gives four pictures. At 256 or more the list stays
    // empty, and the choice falls back to the current frame.
    if (last_frame < most_frames_tried)
        for (int32_t f = 0; f <= last_frame; ++f) frames.push_back(object_picture(game, object, f));
    // Objects later in the list are drawn over this one. They are taken at their present frame
    // only, so a steady pixel allows for this object's animation but not for theirs.
    std::vector<ObjectPicture> in_front;
    for (const ObjectNode* n = node->next; n != nullptr; n = n->next)
        in_front.push_back(object_picture(game, n->object, n->object.Frame));

    std::vector<ScreenPoint> steady, current;
    // Leaves out the first row and column of the picture: at y 100 with height 32, rows 101 to 131
    // are tried. Going row by row also means that a tie in middle_point goes to the upper, then
    // the left pixel.
    for (int64_t y = int64_t{now.y} + 1; y < int64_t{now.y} + now.height; ++y) {
        for (int64_t x = int64_t{now.x} + 1; x < int64_t{now.x} + now.width; ++x) {
            if (!on_screen(x, y)) continue;
            const ScreenPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
            if (!mouse_over_map(p.x) || in_scroll_zone(p.x, p.y) || !picture_covers(game, now, x, y)) continue;
            bool hidden = false;
            for (const ObjectPicture& other : in_front) hidden = hidden || picture_covers(game, other, x, y);
            if (hidden) continue;
            current.push_back(p);
            // Must start as false when there are no frames, or the loop below would have nothing
            // to refute and every pixel would pass as steady.
            bool every_frame = !frames.empty();
            for (const ObjectPicture& f : frames) every_frame = every_frame && picture_covers(game, f, x, y);
            if (every_frame) steady.push_back(p);
        }
    }
    if (current.empty()) {
        error = "no pixel of object " + std::to_string(id) + " can be clicked on the map";
        return false;
    }
    // Steady pixels are a subset of current, so the fallback matters only when no pixel is covered
    // in all frames or the frames were not tried.
    point = middle_point(steady.empty() ? current : steady);
    return true;
}

}  // namespace kw
