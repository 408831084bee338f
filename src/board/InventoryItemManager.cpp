#include "board/InventoryItemManager.h"

#include "platform/Engine.h"
#include "platform/Ui.h"
#include "turns/SceneController.h"

namespace cw {

void InventoryItemManager::ShowInfoDialogButton() {
  if (SceneController::Instance() != nullptr) {
    SetShown(infoDialog, true);
    return;
  }
  // Outside a level the menu's message dialog would explain the item; the strip only lives in levels so far.
  GetEngine().log.Warning("InventoryItemManager: no level screen to explain \"" + dialogText + "\" on");
}

void InventoryItemManager::CloseInfoDialogButton() { SetShown(infoDialog, false); }

}  // namespace cw
