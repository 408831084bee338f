#pragma once

#include "core/GameConfig.h"
#include "platform/Engine.h"

namespace cw {

// The main menu scene "MainMenu": game state, sound, the hub with its counters
// and buttons, the set-up panel, the shop and heroes panels, the options, the
// dialogs and the tutorial hints.
void BuildMenuScene(Engine& engine, const GameConfig& config);

// The menu's input: a button press by its element name, the topmost shown one.
void ApplyMenuInput(const InputEvent& event);

}  // namespace cw
