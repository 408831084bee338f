#pragma once

#include "core/GameConfig.h"
#include "menus/MenuManager.h"
#include "platform/Engine.h"

namespace cw {

// The set-up panel of the menu (hero, items, difficulty, the level list); fills
// the menu's `startGamePanel` (and the masks that point into it).
void BuildSetupPanel(Engine& engine, Node& screen, MenuManager& menu, const GameConfig& config);

}  // namespace cw
