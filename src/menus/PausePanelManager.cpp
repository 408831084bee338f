/*
 * Shows and hides the pause panel and leaves the level for the menu. Pausing and continuing mirror
 * each other: each sets the panel and the camera input to opposite states, so a change to one
 * needs its counterpart in the other.
 */
#include "menus/PausePanelManager.h"

#include "core/GameController.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

void PausePanelManager::PauseButton() {
  AudioManager::PlayButtonClick();
  SetShown(pausePanel, true);
  GameplayHelpFunctions::SetCameraZoomAndScroll(false);
}

void PausePanelManager::ContinueButton() {
  AudioManager::PlayButtonClick();
  SetShown(pausePanel, false);
  GameplayHelpFunctions::SetCameraZoomAndScroll(true);
}

void PausePanelManager::ExitButton() {
  AudioManager::PlayButtonClick();
  const SceneController* scene = SceneController::Instance();
  // Without a scene controller the event is still logged, with level 0.
  const long long level = scene != nullptr ? scene->currentLevelID : 0;
  GetEngine().GetAnalytics().LogEvent("MenuButtonPressed", {{std::string(analytics::kParamLevel), level}});
  Preferences& prefs = GetEngine().Prefs();
  {
    // A run left is over: it is not offered again after a restart.
    PreferencesBatch batch(prefs);
    // An existing value is kept; only a missing key is written.
    if (!prefs.HasKey(keys::kCompleteTutorial)) prefs.SetString(keys::kCompleteTutorial, "true");
    // The run is ended before the game controller is looked up, so it is over even when the menu
    // cannot be loaded. The block closes the batch ahead of the scene change.
    if (GetEngine().onRunEnded) GetEngine().onRunEnded();
  }
  GameController* game = GameController::Instance();
  if (game == nullptr) {
    GetEngine().log.Error("PausePanelManager: no game state to load the menu with");
    return;
  }
  game->OpenSelectedLevel(0.1, "MenuLoader");
}

}  // namespace cw
