/*
 * Puts the text of a fixed key into the node's UI element on waking and, when there is a manager,
 * enrols the element with its localization service.
 */
#include "presentation/FixedLabel.h"

#include "platform/Ui.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"

namespace cw {

void FixedLabel::Awake() {
  UiElement* label = GetNode().GetUi();
  if (label == nullptr) return;
  GetTranslatedText(label, key_);
  if (LocalizationManager* l10n = LocalizationManager::Instance()) {
    l10n->Service().AddFixedLabel(*label);
    registered_ = true;
  }
}

void FixedLabel::OnDestroy() {
  if (!registered_) return;
  if (LocalizationManager* l10n = LocalizationManager::Instance()) {
    // The service keeps a raw pointer, so the element must leave its list here.
    if (UiElement* label = GetNode().GetUi()) l10n->Service().RemoveFixedLabel(*label);
  }
}

}  // namespace cw
