#include "menus/EndScreenManager.h"

#include "turns/SceneController.h"

namespace cw {

void EndScreenManager::OnEnable() {
  const SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  if (scene->outcome == RunOutcome::Won) playerWin = true;
  if (scene->outcome == RunOutcome::Lost) playerLose = true;
}

}  // namespace cw
