#include "world/camera.h"

#include "base/config.h"
#include "base/keys.h"
#include "base/numbers.h"
#include "world/projection.h"
#include "world/world_layer.h"

namespace kw {

namespace {

// Width of the band along each screen edge that scrolls the view.
constexpr int32_t edge_margin = 50;

enum class Zone { low, middle, high };

Zone zone_of(int32_t v, int32_t extent) {
    if (v < edge_margin) return Zone::low;
    if (v > extent - edge_margin) return Zone::high;
    return Zone::middle;
}

// The arrow keys stand for the edge zones: left and right across, up and
// down; two opposite keys cancel.
Zone key_zone(const Platform& p, int32_t low_key, int32_t high_key) {
    const bool low = p.key_down(low_key), high = p.key_down(high_key);
    if (low == high) return Zone::middle;
    return low ? Zone::low : Zone::high;
}

}  // namespace

bool in_scroll_zone(int32_t x, int32_t y) {
    return zone_of(x, screen_width) != Zone::middle || zone_of(y, screen_height) != Zone::middle;
}

void scroll_camera(WorldLayer& game) {
    const Platform& p = game.platform;
    Zone across = zone_of(p.mouse_x(), screen_width);
    Zone down = zone_of(p.mouse_y(), screen_height);
    // With the mouse away from the edges, the arrow keys scroll as the edges
    // would, at the same speed and within the same bounds.
    if (across == Zone::middle && down == Zone::middle) {
        across = key_zone(p, key_arrow_left, key_arrow_right);
        down = key_zone(p, key_arrow_up, key_arrow_down);
    }
    if (across == Zone::middle && down == Zone::middle) return;

    const float s = scroll_speed;
    const float t = static_cast<float>(game.clock.frame_time);
    const float a = game.tiles.tile_aspect;
    const float straight = s * t;
    // A diagonal climbs along the slope of the diamonds' edges, parallel to a map axis.
    const float slope = s * a * t;
    const float sw = static_cast<float>(screen_width);
    const float sh = static_cast<float>(screen_height);

    // Each direction probes a screen point on its own side: a move is allowed
    // only while that point stays over the map.
    float x = game.camera.camera_x;
    float y = game.camera.camera_y;
    float probe_x = sw / 2.0f;
    float probe_y = sh / 2.0f;
    if (across != Zone::middle) {
        x = across == Zone::low ? x + straight : x - straight;
        probe_x = across == Zone::low ? sw / 10.0f : sw / 1.32f;
        if (down != Zone::middle) y = down == Zone::low ? y + slope : y - slope;
    } else {
        y = down == Zone::low ? y + straight : y - straight;
    }
    if (down != Zone::middle) probe_y = down == Zone::low ? sh / 4.0f : sh / 1.5f;

    const int32_t half_width = game.extent.map_pixel_half_width;
    const float lx = probe_x - x + static_cast<float>(half_width);
    const float ly = probe_y - y;
    if (point_in_diamond(lx, ly, wrap_add(half_width, half_width), game.extent.map_pixel_height) == 1) {
        game.camera.camera_x = x;
        game.camera.camera_y = y;
    }
}

}  // namespace kw
