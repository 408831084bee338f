/*
 * Sets anchor, pivot and offset of each shown UI child, leaving its size alone.
 */
#include "scenes/InventoryStripLayout.h"

#include "platform/Ui.h"

namespace cw {

void InventoryStripLayout::Arrange() {
  // Centre of the first slot; with the defaults, entries stand at x 40, 100, 160, and skipped ones
  // leave no gap.
  float x = padding + slot * 0.5F;
  for (Node* child : GetNode().Children()) {
    UiElement* ui = child->GetUi();
    if (ui == nullptr || !child->ActiveSelf()) continue;
    ui->anchor = glm::vec2(0.0F, 0.5F);
    ui->pivot = glm::vec2(0.5F, 0.5F);
    ui->offset = glm::vec2(x, 0.0F);
    x += slot;
  }
}

}  // namespace cw
