// The status panel with the minimap view.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

struct UiLayer;
struct ObjectType;

struct PanelState {
    int32_t frames_per_second = 0;
    // A note shown on the status line in place of the selected object's
    // status for notice_ms after notice_at (where a screenshot went).
    std::string notice;
    int32_t notice_at = 0;
};
inline constexpr int32_t notice_ms = 5000;
// Whether the panel's note is still shown at clock reading now_ms.
bool notice_showing(const PanelState& panel, int32_t now_ms);

void draw_status_panel(UiLayer& game);
// Status line text for the selected object (empty when none is shown).
std::string status_line_text(const UiLayer& game);
// "Geschw:" and the kind's speed in pixels per 10 ms.
std::string speed_text(const ObjectType& kind);
// The activity lines of the selected object at clock reading now_ms: none,
// one ("Tut nichts", "Ist unterwegs") or two while it builds.
std::vector<std::string> activity_lines(const UiLayer& game, int32_t now_ms);
// The whole frames that fit into one second at this frame time.
int32_t frames_per_second_of(int32_t frame_time);

}  // namespace kw
