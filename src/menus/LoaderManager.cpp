/*
 * Hands GameController a one-second delay and the next scene's name, chosen from the active scene;
 * without a game state it logs an error and opens nothing.
 */
#include "menus/LoaderManager.h"

#include "core/GameController.h"

namespace cw {

std::string LoaderManager::SuccessorOf(std::string_view sceneName) {
  return sceneName == "Loader" || sceneName == "MenuLoader" ? "MainMenu" : "FirstScene";
}

void LoaderManager::Start() {
  GameController* game = GameController::Instance();
  if (game == nullptr) {
    GetEngine().log.Error("LoaderManager: no game state to load the next scene with");
    return;
  }
  game->OpenSelectedLevel(kLoadingSeconds, SuccessorOf(GetEngine().ActiveSceneName()));
}

}  // namespace cw
