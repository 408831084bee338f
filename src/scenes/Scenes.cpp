#include "scenes/Scenes.h"

#include <memory>

#include "menus/LoaderManager.h"
#include "presentation/AudioManager.h"
#include "scenes/BoardLayout.h"
#include "scenes/LevelLayout.h"

namespace cw {

GameController& BuildGameState(Engine& engine, const GameConfig& config) {
  GameController& game = engine.CreateNode("GameController").Add<GameController>();
  game.ApplyConfig(config);
  return game;
}

void RegisterScenes(Engine& engine, const GameConfig& config) {
  auto shared = std::make_shared<const GameConfig>(config);
  auto loader = [shared](Engine& e) {
    BuildGameState(e, *shared);
    e.CreateNode("AudioManager").Add<AudioManager>();
    Node& screen = e.CreateNode("LoaderManager");
    screen.Add<LoaderManager>();
  };
  engine.RegisterScene("Loader", loader);
  engine.RegisterScene("PresceneLoader", loader);
  engine.RegisterScene("MenuLoader", loader);
  engine.RegisterScene("MainMenu", [shared](Engine& e) { BuildGameState(e, *shared); });
  engine.RegisterScene("FirstScene", [shared](Engine& e) { BuildLevelScene(e, *shared); });
}

}  // namespace cw
