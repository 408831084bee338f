#pragma once

#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "platform/Engine.h"

namespace cw {

// The level scene "FirstScene": game state, sound, turn engine with its
// screen (status lines, buttons, hint panels, end screen), the hero pawn, the
// ghost, the treasure, the camera and the generator with its templates.
void BuildLevelScene(Engine& engine, const GameConfig& config);

// Applies a run's input: a tap reaches a tile only through its shown tap
// target, a button press only a shown, enabled button ("skip", "speedUp",
// "speedDown", "closeInfoPanel" for the topmost hint panel; any other name presses the shown button
// of that element name, the one on top when several are shown).
void ApplyLevelInput(const InputEvent& event);

// The names of the level's hint panels (the keys that mark a hint read are made from them).
std::vector<std::string> LevelHintNames();

}  // namespace cw
