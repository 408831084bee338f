#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "RunFixture.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "sim/Bot.h"
#include "sim/ExpertBot.h"
#include "sim/Simulator.h"

namespace cw {
namespace {

// Positions set by hand in the open 4 x 4 room, then played by the expert bot.
class ExpertBotTest : public test::RunFixture {
 protected:
  struct Cell {
    int z, x;
  };
  // The hero on `hero` (its start tile `home`), the awake ghost on `ghost`,
  // the treasure seen on `treasure`; every tile walked, so every side is known open.
  void Arrange(PlayerClass heroClass, Cell hero, Cell home, Cell ghost, Cell treasure) {
    Begin(OpenRoom(), heroClass);
    Tap(home.z, home.x);
    ASSERT_TRUE(RunUntilHeroTurn());
    for (int z = 0; z < 4; ++z) {
      for (int x = 0; x < 4; ++x) {
        TileManager& t = Tile(z, x);
        t.isStartGhostTile = t.isCurrentGhostTile = t.isCurrentTreasureTile = false;
        t.centerVisited = t.topVisited = t.bottomVisited = t.leftVisited = t.rightVisited = true;
      }
    }
    Tile(treasure.z, treasure.x).isCurrentTreasureTile = Tile(treasure.z, treasure.x).isStartGhostTile = true;
    Scene().treasure->SetPosition(glm::vec3(static_cast<float>(treasure.x), 0.0F, static_cast<float>(treasure.z)));
    SetShown(Scene().treasure, true);
    Tile(ghost.z, ghost.x).isCurrentGhostTile = true;
    Ghost().CurrentTile(&Tile(ghost.z, ghost.x));
    Ghost().GetNode().SetPosition(Tile(ghost.z, ghost.x).Center());
    Ghost().isGhostActive = true;
    Ghost().MakeGhostVisible();
    SetShown(Scene().skipButton, true);
    Tile(home.z, home.x).isCurrentPlayerTile = -1;
    Hero().CurrentTile(&Tile(hero.z, hero.x));
    Hero().GetNode().SetPosition(Tile(hero.z, hero.x).Center());
    bot = MakeBot(BotKind::Expert, 7);
  }
  // The bot plays until the ghost's turn begins; true when it came. `ghostBefore` keeps
  // where the ghost was as the hero's turn ended (it takes its first step in that tick).
  bool PlayTurn() {
    return RunUntil([&] {
      if (Scene().currentState == GameState::GhostTurn || IsShown(Ghost().backgroundIcon) || session->IsOver()) {
        return true;
      }
      ghostBefore = Ghost().CurrentTile();
      if (auto input = bot->Decide(Scene())) session->Schedule({session->GetEngine().TickCount() + 1, *input});
      return false;
    });
  }
  // Between the hero where its turn ended and the ghost where it then was.
  int GhostDistance() const {
    const TileManager* h = Hero().CurrentTile();
    const TileManager* g = ghostBefore;
    return std::max(std::abs(h->z - g->z), std::abs(h->x - g->x));
  }
  const TileManager* ghostBefore = nullptr;
  std::unique_ptr<Bot> bot;
};

TEST_F(ExpertBotTest, ItLeavesHomeToLureTheGhostOffTheTreasureAndWins) {
  Arrange(PlayerClass::Thief, {3, 0}, {3, 0}, {2, 1}, {1, 0});
  for (int turn = 0; turn < 20 && !session->IsOver(); ++turn) {
    ASSERT_TRUE(PlayTurn());
    ASSERT_TRUE(RunUntil([&] { return session->IsOver() || !IsShown(Ghost().backgroundIcon); }));
    ASSERT_TRUE(RunUntil([&] { return session->IsOver() || Scene().currentState == GameState::PlayersTurn; }));
  }
  EXPECT_EQ(Scene().outcome, RunOutcome::Won);
}

// The ghost one king-move from the treasure, the hero next to it: taking it now would
// end the turn in the ghost's reach with the carrier at 4. The bot does not; it wins later.
TEST_F(ExpertBotTest, ItNeverTakesTheTreasureWhereTheGhostReachesTheCarrier) {
  Arrange(PlayerClass::Warrior, {2, 0}, {3, 3}, {1, 1}, {2, 1});
  for (int turn = 0; turn < 20 && !session->IsOver(); ++turn) {
    const TileManager* ghostAt = Ghost().CurrentTile();
    ASSERT_TRUE(PlayTurn());
    if (Hero().haveTreasure && ghostAt != nullptr) {
      const TileManager& t = *Hero().CurrentTile();
      EXPECT_GT(std::max(std::abs(t.z - ghostAt->z), std::abs(t.x - ghostAt->x)), Ghost().ghostSpeed)
          << "taken with the ghost in reach, turn " << turn;
    }
    ASSERT_TRUE(RunUntil([&] { return session->IsOver() || Scene().currentState == GameState::PlayersTurn; }));
  }
  EXPECT_EQ(Scene().outcome, RunOutcome::Won);
}

// Where a safe end exists the turn ends on one; with the ghost between the carrier and
// home it goes round or waits, never into the ghost's reach.
TEST_F(ExpertBotTest, ItEndsEveryTurnOutOfTheGhostsReachWhenItCan) {
  struct Case {
    const char* what;
    Cell hero, home, ghost, treasure;
    bool carrying;
  };
  const Case cases[] = {
      {"ghost two away, open room", {1, 1}, {0, 0}, {3, 3}, {3, 2}, false},
      {"ghost between the carrier and home", {3, 3}, {0, 0}, {1, 1}, {3, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arrange(PlayerClass::Knight, c.hero, c.home, c.ghost, c.treasure);
    if (c.carrying) {
      Tile(c.treasure.z, c.treasure.x).isCurrentTreasureTile = false;
      Hero().haveTreasure = true;
      Hero().MovementRate(4);
      SetShown(Scene().treasure, false);
    }
    for (int turn = 0; turn < 6 && !session->IsOver(); ++turn) {
      ASSERT_TRUE(PlayTurn());
      if (session->IsOver()) break;
      EXPECT_GT(GhostDistance(), Ghost().ghostSpeed) << "turn " << turn << " ends in reach";
      ASSERT_TRUE(RunUntil([&] { return session->IsOver() || Scene().currentState == GameState::PlayersTurn; }));
    }
    EXPECT_NE(Scene().outcome, RunOutcome::Lost);
  }
}

// A web it has seen on the short way home is walked round when the room leaves a way round.
TEST_F(ExpertBotTest, ItTakesAKnownWebOnlyWhenThereIsNoOtherWay) {
  Arrange(PlayerClass::Warrior, {0, 3}, {0, 0}, {3, 3}, {3, 2});
  Ghost().isGhostActive = false;  // asleep far off: only the web stands in the way
  TileManager& web = Tile(0, 1);
  web.isWebTrap = web.isTrap = web.visibleTrap = true;
  Hero().haveTreasure = true;
  Hero().MovementRate(4);
  Tile(3, 2).isCurrentTreasureTile = false;
  SetShown(Scene().treasure, false);
  for (int turn = 0; turn < 4 && !session->IsOver(); ++turn) {
    ASSERT_TRUE(PlayTurn());
    EXPECT_NE(Hero().CurrentTile(), &web);
    ASSERT_TRUE(RunUntil([&] { return session->IsOver() || Scene().currentState == GameState::PlayersTurn; }));
  }
  EXPECT_EQ(Scene().outcome, RunOutcome::Won);
}

// The room a good player wins essentially always: open, no traps, a slow harmless ghost.
TEST(ExpertBotRoomTest, EveryClassWinsTheOpenRoom) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  ReplayHeader header;
  header.level.levelID = 1;
  header.level.gameMode = GameMode::Easy;
  header.level.tileCount = 4;
  header.level.removeWallsCount = 9;
  header.level.ghostSpeed = 1;
  header.keys = FinishedTutorialKeys();
  header.seed = 1;
  for (int hero = 0; hero < 6; ++hero) {
    header.hero = static_cast<PlayerClass>(hero);
    const SimulationStats s = Simulate(*loaded.config, header, 150);
    EXPECT_GE(s.winRate, 0.95) << GameController::PlayerClassToString(hero);
  }
}

// Boards of up to 64 cells are searched by bit masks (and only the tiles that can show something
// new are read), larger ones cell by cell, and the largest work out the distances between cells
// that the others look up: on the same board all ways make every decision alike. The cases take a
// full 8 x 8 board (its last cell is the mask's top bit), a small one, a faster ghost, traps of every
// kind, a ranger that risks bumps, and the thief's sensing and the mage's clairvoyance on the full board;
// and boards with no inner wall left, where every shortest way to an end ties and the searches must keep
// the same one.
TEST(ExpertBotSearchTest, MaskSearchesDecideAsCellByCellDoes) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  struct Case {
    int tileCount;
    int ghostSpeed;
    PlayerClass hero;
    int removeWalls = 0;  // 0: as many as the board's side
  };
  const Case cases[] = {
      {8, 1, PlayerClass::Knight},     {8, 2, PlayerClass::Ranger},      {5, 1, PlayerClass::Thief},
      {6, 2, PlayerClass::Mage},       {8, 1, PlayerClass::Thief},       {8, 2, PlayerClass::Mage},
      {8, 3, PlayerClass::Knight, 49}, {7, 2, PlayerClass::Warrior, 36},
  };
  int won = 0;
  int lost = 0;
  for (const Case& c : cases) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      ReplayHeader header;
      header.seed = seed;
      header.level.levelID = 3;
      header.level.gameMode = GameMode::Medium;
      header.level.tileCount = c.tileCount;
      header.level.removeWallsCount = c.removeWalls > 0 ? c.removeWalls : c.tileCount;
      header.level.trapsCount = 5;
      header.level.portalCount = header.level.poisonCount = header.level.webCount = header.level.pikeCount = 1;
      header.level.potionCount = header.level.torchCount = 1;
      header.level.ghostSpeed = c.ghostSpeed;
      header.level.ghostDamage = 1;
      header.hero = c.hero;
      header.keys = FinishedTutorialKeys();
      Replay byMasks;
      Replay byCells;
      ExpertBot masks(seed);
      ExpertBot cells(seed, false);
      const RunResult a = PlayWithBot(*loaded.config, header, masks, &byMasks);
      const RunResult b = PlayWithBot(*loaded.config, header, cells, &byCells);
      const std::string name =
          std::to_string(c.tileCount) + "x" + std::to_string(c.tileCount) + " speed " + std::to_string(c.ghostSpeed) +
          " " + GameController::PlayerClassToString(static_cast<int>(c.hero)) + " seed " + std::to_string(seed);
      const std::string inputsA = WriteReplay(byMasks);
      const std::string inputsB = WriteReplay(byCells);
      const auto differ = std::mismatch(inputsA.begin(), inputsA.end(), inputsB.begin(), inputsB.end()).first;
      EXPECT_TRUE(inputsA == inputsB) << name << ": the inputs part at line "
                                      << std::count(inputsA.begin(), differ, '\n') + 1;
      EXPECT_EQ(a.outcome, b.outcome) << name;
      EXPECT_EQ(a.score, b.score) << name;
      EXPECT_EQ(a.tick, b.tick) << name;
      won += a.outcome == "win" ? 1 : 0;
      lost += a.outcome == "loss" ? 1 : 0;
    }
  }
  // Wins and losses both: the searches were asked about carrying the treasure home and about being caught.
  EXPECT_GT(won, 0);
  EXPECT_GT(lost, 0);
}

}  // namespace
}  // namespace cw
