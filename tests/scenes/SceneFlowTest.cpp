#include <gtest/gtest.h>

#include "dungeon/SceneGenerationManager.h"
#include "menus/LoaderManager.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

TEST(SceneFlowTest, LoadingScreensRouteByTheirOwnNameAndTheGameStateSurvives) {
  Engine engine;
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  RegisterScenes(engine, *loaded.config);

  ASSERT_TRUE(engine.LoadSceneNow("Loader"));
  GameController* game = GameController::Instance();
  ASSERT_NE(game, nullptr);
  // Start on the first tick, 0.1 s in the loader, 1 s of loading screen, then the load.
  engine.RunTicks(1 + 6 + 60);
  EXPECT_EQ(engine.ActiveSceneName(), "Loader");
  engine.Tick();
  EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
  EXPECT_EQ(GameController::Instance(), game);

  game->SetGameLevel(3, GameMode::Medium, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 2, 1, 5);
  game->OpenSelectedLevel(1.5, "PresceneLoader");
  ASSERT_TRUE(engine.RunUntil([&] { return engine.ActiveSceneName() == "FirstScene"; }, 400));
  engine.Tick();  // the level scene's first frame builds the board
  const SceneGenerationManager* generator = SceneGenerationManager::Instance();
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(generator->size, 6);
  EXPECT_EQ(generator->removedWallsCount, 5);
  EXPECT_EQ(GameController::Instance(), game);

  game->OpenSelectedLevel(0.1, "MenuLoader");
  ASSERT_TRUE(engine.RunUntil([&] { return engine.ActiveSceneName() == "MainMenu"; }, 400));
  EXPECT_EQ(SceneGenerationManager::Instance(), nullptr);  // the board went with its scene

  for (const char* name : {"Loader", "MenuLoader"}) EXPECT_EQ(LoaderManager::SuccessorOf(name), "MainMenu");
  EXPECT_EQ(LoaderManager::SuccessorOf("PresceneLoader"), "FirstScene");
}

}  // namespace
}  // namespace cw
