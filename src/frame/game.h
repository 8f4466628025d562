// The whole engine state, created once at start-up and passed by reference
// to the frame loop. Each layer's record extends the one below it (world,
// objects, interface), so every subsystem's functions take only the state
// of their own layer and those beneath; the frame adds the timer.
#pragma once
#include <cstdint>

#include "ui/ui_layer.h"

namespace kw {

struct TimerState {
    uint32_t timer_period = 0;
};

// The data start-up read (see data_digest.h).
struct DataState {
    uint64_t digest = 0;
};

struct SessionJournal;
// Whether F5 and F9 were down at the end of the last frame: each press
// saves or loads once. The keyboard's, not the game's, so not saved.
struct SaveKeys {
    bool save_held = false;
    bool load_held = false;
};

struct Game : UiLayer {
    explicit Game(Platform& p) : UiLayer(p) {}

    TimerState timer;
    DataState data;
    // The journal that records or plays back this session, if any.
    SessionJournal* journal = nullptr;
    SaveKeys save_keys;
};

}  // namespace kw
