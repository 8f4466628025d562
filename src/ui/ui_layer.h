// The interface layer's state on top of the objects': the build menu's click
// latch and the panel's frame rate.
#pragma once

#include "objects/object_layer.h"
#include "ui/build_menu.h"
#include "ui/mouse_commands.h"
#include "ui/status_panel.h"

namespace kw {

struct UiLayer : ObjectLayer {
    explicit UiLayer(Platform& p) : ObjectLayer(p) {}

    MenuState menu;
    PanelState panel;
    GroupBoxState group_box;
};

}  // namespace kw
