/*
 * Takes the ghost's power and speed from the chosen mode, reveals the ghost, and wakes it with a
 * sound and a hint, dialog or animation that depends on the mode. The flight itself is run by
 * SceneController, which gives the ghost a turn once isGhostActive is set and centres the camera
 * on it once isGhostVisible is.
 */
#include "turns/GhostManager.h"

#include "board/CameraZoomAndScroll.h"
#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

void GhostManager::Start() {
  if (const GameController* game = GameController::Instance()) {
    ghostPower = game->currentModeGhostDamage;
    ghostSpeed = game->currentModeGhostSpeed;
  }
}

void GhostManager::MakeGhostVisible() {
  // Can be called on each sighting and each strike; after the first call nothing happens.
  if (isGhostVisible) return;
  isGhostVisible = true;
  if (Node* model = ghostModel.Get()) {
    if (Renderer* r = model->GetRenderer()) r->enabled = true;
  }
}

void GhostManager::GhostWokeUp() {
  SceneController* scene = SceneController::Instance();
  const GameController* game = GameController::Instance();
  if (scene == nullptr || game == nullptr) return;
  AudioManager::PlayGhostWokeUp();
  if (Node* icon = ghostIcon.Get(); icon != nullptr && icon->Parent() != nullptr) icon->Parent()->SetActive(true);
  isGhostActive = true;
  SetShown(scene->skipButton, true);

  // A local copy, so the tutorial can take the Easy path without changing the game's mode.
  GameMode mode = game->currentMode;
  if (scene->currentLevelID == 0) {
    GameplayHelpFunctions::ShowTutorial(scene->ghostInfoPanel, "ghostInfoPanelShown", false, true);
    mode = GameMode::Easy;  // the tutorial then wakes the ghost as on Easy
  }
  if (mode == GameMode::Easy) {
    if (Node* model = ghostModel.Get(); model != nullptr && !awakeAnimationTrigger.empty()) {
      if (Animator* a = model->GetAnimator()) a->SetTrigger(awakeAnimationTrigger);
    }
    SpawnEffect(GetEngine(), awakeParticle, GetNode().Position());
  } else if (mode == GameMode::Hard) {
    GameplayHelpFunctions::ShowDialog("ghost_woke", "Ok");
  } else if (GetEngine().Prefs().HasKey("ghostWokeUpMediumLevelInfoPanelShown")) {
    GameplayHelpFunctions::ShowDialog("ghost_woke", "Ok");
  } else {
    GameplayHelpFunctions::ShowTutorial(scene->ghostWokeUpMediumLevelInfoPanel, "ghostWokeUpMediumLevelInfoPanelShown",
                                        false, false);
  }
  // Following a ghost not yet seen would give away where it sleeps.
  if (isGhostVisible) {
    if (CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance()) {
      camera->Follow(0.1, &GetNode());
      camera->Follow(2.0, nullptr);
    }
  }
}

}  // namespace cw
