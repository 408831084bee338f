#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "sim/Bot.h"
#include "sim/RunSession.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

// Leaving a run for the menu is an ordinary path (pause, end screen): whatever
// the run was doing, nothing of it may run on once its scene is gone.
TEST(LeaveMidRunTest, LeavingTheLevelMidStepMidGhostFlightMidPortalThrowOrAtItsEndLeavesNothingRunning) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  LevelParameters level;
  level.levelID = 2;
  level.gameMode = GameMode::Easy;
  level.tileCount = 6;
  level.removeWallsCount = 10;
  level.portalCount = 4;
  level.webCount = 1;
  level.potionCount = 1;
  level.coinsCount = 2;
  level.ghostSpeed = 2;
  level.ghostDamage = 1;

  struct Moment {
    const char* name;
    std::function<bool(const SceneController&)> holds;
  };
  const Moment moments[] = {
      {"walk", [](const SceneController& s) { return s.ActivePlayer() != nullptr && s.ActivePlayer()->isMoving; }},
      {"ghost flight",
       [](const SceneController& s) {
         return s.currentState == GameState::Wait && s.ghostManager != nullptr && s.ghostManager->isGhostActive &&
                IsShown(s.ghostManager->backgroundIcon);
       }},
      {"portal throw",
       [](const SceneController& s) {
         const PlayerManager* hero = s.ActivePlayer();
         const TileManager* at = hero != nullptr ? hero->CurrentTile() : nullptr;
         return at != nullptr && hero->isMoving && at->isPortalTrap && at->visibleTrap;
       }},
      {"end of run", [](const SceneController& s) { return s.showEndScreen || IsShown(s.AnotherLifePanel); }},
  };
  int left = 0;
  for (const Moment& moment : moments) {
    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE(std::string(moment.name) + ", seed " + std::to_string(seed));
      ReplayHeader header;
      header.seed = seed;
      header.level = level;
      header.hero = static_cast<PlayerClass>(seed % 6);
      header.keys = FinishedTutorialKeys();
      RunSession session(*loaded.config, header);
      Engine& engine = session.GetEngine();
      engine.log.SetCapture(true);
      const std::unique_ptr<Bot> bot = MakeBot(BotKind::Novice, seed);  // it walks into portals
      // Later into the moment for later seeds: its first tick, its middle, its end.
      int delay = static_cast<int>(seed % 5) * 7;
      bool leaving = false;
      for (std::uint64_t i = 0; i < 60ULL * 60 * 10 && !leaving; ++i) {
        const SceneController* scene = session.Scene();
        if (scene != nullptr && engine.TickCount() > 0) {
          if (moment.holds(*scene) && delay-- <= 0) {
            leaving = true;
            // Straight away, as a scene change from the pause panel lands, or through the game state's loader.
            if (seed % 2 == 0) {
              engine.LoadSceneAsync("MenuLoader");
            } else {
              GameController::Instance()->OpenSelectedLevel(0.1, "MenuLoader");
            }
            break;
          }
          if (session.IsOver()) break;
          if (auto input = bot->Decide(*scene)) session.Schedule({engine.TickCount() + 1, *input});
        }
        session.Tick();
      }
      if (!leaving) continue;  // this run never came to the moment
      ++left;
      ASSERT_TRUE(engine.RunUntil([&] { return engine.ActiveSceneName() == "MainMenu"; }, 600));
      engine.RunTicks(120);
      EXPECT_FALSE(engine.log.Contains("outlived"));
      EXPECT_EQ(session.Scene(), nullptr);
    }
  }
  EXPECT_GT(left, 60) << "most runs reach each moment";
}

}  // namespace
}  // namespace cw
