/*
 * Sizes the reference screen and applies presses and value changes to elements, reporting them
 * through their callbacks. Press routes toggles through SetOn, so a click and a call from code
 * notify alike.
 */
#include "platform/Ui.h"

#include <algorithm>

namespace cw {

glm::vec2 ReferenceScreen(glm::vec2 pixels) {
  const float aspect = pixels.x / std::max(pixels.y, 1.0F);
  // A 1920x1080 window gives 1280x720; a 1080x2160 phone would get 360 across, so it becomes
  // 900x1800.
  const float width = std::max(kReferenceHeight * aspect, kNarrowestReference);
  return {width, width / aspect};
}

bool UiElement::Press() {
  if (!GetNode().ActiveInHierarchy() || !interactable) return false;
  if (kind == UiKind::Toggle) {
    SetOn(!isOn);
    return true;
  }
  if (onClick) onClick();
  return true;
}

void UiElement::SetValue(float v) {
  value = std::clamp(v, 0.0F, 1.0F);
  if (onValueChanged) onValueChanged(value);
}

// Notifies even when the state stays the same.
void UiElement::SetOn(bool on) {
  isOn = on;
  if (onValueChanged) onValueChanged(on ? 1.0F : 0.0F);
}

void SetText(const Ref<Node>& textNode, std::string_view text) {
  if (Node* n = textNode.Get()) {
    if (UiElement* ui = n->GetUi()) ui->text = text;
  }
}

void SetWidth(const Ref<Node>& node, float width) {
  if (Node* n = node.Get()) {
    if (UiElement* ui = n->GetUi()) ui->size.x = width;
  }
}

}  // namespace cw
