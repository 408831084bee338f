/*
 * Plays the player's part frame by frame: while a run is on, Act queues a due dialog
 * acknowledgement, then either closes the top hint or asks the bot for a move, not both.
 * UseScriptedKeys sets the profile keys in a replay header.
 */
#include "app/BenchPlayer.h"

#include "scenes/LevelLayout.h"
#include "sim/RunSession.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

// The topmost hint, once its close button has unlocked: a player reads it and closes it.
bool HintToClose(const SceneController& scene) {
  // The first visible panel from the end decides alone; while its button is locked, the answer is
  // no.
  for (auto it = scene.shownInfoPanels.rbegin(); it != scene.shownInfoPanels.rend(); ++it) {
    const Node* panel = it->Get();
    if (panel == nullptr || !panel->ActiveInHierarchy()) continue;
    const Node* close = panel->FindChild("Close");
    return close != nullptr && close->GetUi() != nullptr && close->GetUi()->interactable;
  }
  return false;
}

}  // namespace

void BenchPlayer::Act(Engine& engine) {
  const SceneController* scene = engine.GetInstance<SceneController>();
  if (scene == nullptr || RunSession::IsOver(scene)) return;
  if (auto ok = AcknowledgeDialog(*scene)) engine.QueueInput(*ok);
  if (HintToClose(*scene)) {
    engine.QueueInput(PressButton{"closeInfoPanel"});
  } else if (auto input = bot_->Decide(*scene)) {
    engine.QueueInput(*input);
  }
}

void UseScriptedKeys(ReplayHeader& header, bool benchmark) {
  // Replaces the whole map, so the hint keys must come after.
  header.keys = FinishedTutorialKeys();
  if (!benchmark) return;
  for (const std::string& hint : LevelHintNames()) {
    header.keys[hint] = "true";
    header.keys[hint + "Shown"] = "true";
  }
}

}  // namespace cw
