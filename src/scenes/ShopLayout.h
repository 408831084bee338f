#pragma once

#include "core/GameConfig.h"
#include "menus/MenuManager.h"
#include "platform/Engine.h"

namespace cw {

// The shop and the heroes panels of the menu, the purchase manager with the catalogue and the
// hero figures of the hub; fills the menu's `shopPanel` and `heroesPanel`.
void BuildShopPanels(Engine& engine, Node& screen, MenuManager& menu, const GameConfig& config);

}  // namespace cw
