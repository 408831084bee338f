#include "menus/AnotherLifeManager.h"

#include <string>

#include "menus/EndScreenManager.h"
#include "online/ADsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

namespace GH = GameplayHelpFunctions;

void AnotherLifeManager::OnEnable() {
  GH::SetCameraZoomAndScroll(false);
  SetShown(dimming, true);
  StartRoutine(startTimer());
  StartRoutine(BackgroundFadeout());
}

Routine AnotherLifeManager::startTimer() {
  // An open hint (the fall's own among them) is read before the seconds run.
  while (true) {
    const SceneController* scene = SceneController::Instance();
    const Node* hints = scene != nullptr ? scene->backgroundInfoPanel.Get() : nullptr;
    if (hints == nullptr || !hints->ActiveInHierarchy()) break;
    co_await NextFrame();
  }
  for (int left = sec; left > 0; --left) {
    SetText(timer, std::to_string(left));
    co_await Wait(1.0);
  }
  SetText(timer, "0");
  OpenEndScreen();
  Leave();
}

Routine AnotherLifeManager::BackgroundFadeout() {
  float opacity = DimmingOpacity(dimming);
  for (int i = 0; i < kDimmingSteps; ++i) {
    opacity += kDimmingStep;
    SetDimmingOpacity(dimming, opacity);
    co_await Wait(0.1);
  }
}

void AnotherLifeManager::WatchVideo() {
  AudioManager::PlayButtonClick();
  SetDimmingOpacity(dimming, 0.0F);
  StopAllRoutines();
  if (GetEngine().isDevelopmentBuild) {
    Leave();
    SetShown(dimming, false);  // the board is played again
    GH::ResurrectPlayer();
    return;
  }
  // A watched video brings the hero back and one closed early opens the end screen; both come from
  // the advertising layer. No video at all: the run ends here.
  ADsManager* ads = ADsManager::Instance();
  if (ads == nullptr || !ads->ShowRewardedVideo(ADsManager::RewardType::resurrect)) OpenEndScreen();
  Leave();
}

void AnotherLifeManager::CloseButton() {
  AudioManager::PlayButtonClick();
  StopAllRoutines();
  // Dimmed already, so the end screen does not dim again.
  SetDimmingOpacity(dimming, 0.75F);
  OpenEndScreen();
  Leave();
}

void AnotherLifeManager::OpenEndScreen() {
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) {
    GetEngine().log.Error("AnotherLifeManager: no turn engine; no end screen to open");
    return;
  }
  if (Node* panel = scene->EndScreenPanel.Get()) {
    if (auto* end = panel->Get<EndScreenManager>()) end->playerLose = true;
  }
  scene->ShowEndScreen();
}

void AnotherLifeManager::Leave() { GetNode().SetActive(false); }

}  // namespace cw
