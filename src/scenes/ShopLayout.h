#pragma once

#include "menus/MenuManager.h"
#include "platform/Engine.h"

namespace cw {

// The shop and the heroes panels of the menu; fills the menu's `shopPanel` and `heroesPanel`.
void BuildShopPanels(Engine& engine, Node& screen, MenuManager& menu);

}  // namespace cw
