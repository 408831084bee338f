/*
 * Holds what bots share: reading dialogs and hints off the scene and answering with button
 * presses, and turning bot kinds into objects and names.
 */
#include "sim/Bot.h"

#include <algorithm>

#include "sim/ExpertBot.h"
#include "sim/NoviceBot.h"
#include "turns/SceneController.h"

namespace cw {

std::optional<InputEvent> AcknowledgeDialog(const SceneController& scene) {
  if (!IsShown(scene.dialogPanel)) return std::nullopt;
  return PressButton{"DialogButton"};
}

bool HintHoldsTheTurn(const SceneController& scene) {
  if (scene.currentLevelID != 0) return false;  // only the tutorial's strike hint holds the turn
  if (IsShown(scene.weaponIsUselessInfoPanel)) return true;
  // A hint still queued counts too, although the panel on top may be another one.
  const auto& waiting = scene.queuedInfoPanels;
  return std::find(waiting.begin(), waiting.end(), scene.weaponIsUselessInfoPanel) != waiting.end();
}

// Searches from the newest panel back, skipping hidden ones. The first visible panel decides:
// while its button is locked nothing is pressed, even if an older panel could be closed.
std::optional<InputEvent> CloseTopHint(const SceneController& scene) {
  for (auto it = scene.shownInfoPanels.rbegin(); it != scene.shownInfoPanels.rend(); ++it) {
    const Node* panel = it->Get();
    if (panel == nullptr || !panel->ActiveInHierarchy()) continue;
    const Node* close = panel->FindChild("Close");
    if (close != nullptr && close->GetUi() != nullptr && close->GetUi()->interactable) {
      return PressButton{"closeInfoPanel"};
    }
    return std::nullopt;  // its close button unlocks after a second
  }
  return std::nullopt;
}

std::unique_ptr<Bot> MakeBot(BotKind kind, std::uint64_t seed) {
  if (kind == BotKind::Novice) return std::make_unique<NoviceBot>(seed);
  return std::make_unique<ExpertBot>(seed);
}

// Matches exact lower-case names; an unknown one gives no value instead of a default kind.
std::optional<BotKind> BotKindFromName(std::string_view name) {
  if (name == "novice") return BotKind::Novice;
  if (name == "expert") return BotKind::Expert;
  return std::nullopt;
}

std::string_view BotKindName(BotKind kind) { return kind == BotKind::Novice ? "novice" : "expert"; }

}  // namespace cw
