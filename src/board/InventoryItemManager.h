#pragma once

#include <string>

#include "platform/Node.h"

namespace cw {

// The information button of one item icon of the hero's inventory strip.
class InventoryItemManager final : public Behaviour {
 public:
  std::string dialogText;  // layout: the translation key of the item's explanation
  Ref<Node> infoDialog;    // layout: the level screen's explanation panel of the item

  // Button handlers.
  void ShowInfoDialogButton();
  void CloseInfoDialogButton();
};

}  // namespace cw
