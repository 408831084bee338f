#include <gtest/gtest.h>

#include "RunFixture.h"

namespace cw {
namespace {

using TutorialTest = test::RunFixture;

TEST_F(TutorialTest, FirstStagePutsTheHeroOnItsTileAndTheTreasureInTheCorner) {
  LevelParameters level = OpenRoom();
  level.levelID = 0;
  level.ghostSpeed = 0;
  Begin(level, PlayerClass::Warrior, {}, PreferenceMap{});
  EXPECT_TRUE(IsShown(Tile(1, 1).tapImage));
  Tap(3, 0);  // any tap starts on [1][1]
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1));
  EXPECT_TRUE(Tile(3, 3).isCurrentTreasureTile);
  EXPECT_FALSE(Tile(3, 3).isStartGhostTile);  // stage 1 has no ghost
}

TEST_F(TutorialTest, SecondStageStartsFromItsFixedPositionAndTheHintHandsTheTurnToTheGhost) {
  LevelParameters level = OpenRoom();
  level.levelID = 0;
  Begin(level, PlayerClass::Warrior, {}, PreferenceMap{{"FirstTutorialComplete", std::string("true")}});
  EXPECT_EQ(Scene().currentState, GameState::PlayersTurn);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1));
  EXPECT_EQ(Hero().StepsLeft(), 1);
  EXPECT_TRUE(Ghost().isGhostActive);
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(1, 3));
  EXPECT_TRUE(Tile(1, 1).top && Tile(1, 1).bot && Tile(1, 1).left);
  EXPECT_FALSE(IsShown(Tile(0, 1).button));  // behind the new walls: not offered
  EXPECT_TRUE(IsShown(Tile(1, 2).button));
  Tap(1, 2);
  ASSERT_TRUE(RunUntil([&] { return IsShown(Scene().weaponIsUselessInfoPanel); }));
  EXPECT_EQ(Scene().currentState, GameState::Wait);
  Press("closeInfoPanel");
  EXPECT_TRUE(IsShown(Scene().weaponIsUselessInfoPanel)) << "the close button is locked for a second";
  RunSeconds(1.0);
  Press("closeInfoPanel");
  EXPECT_FALSE(IsShown(Scene().weaponIsUselessInfoPanel));
  EXPECT_EQ(Scene().currentGhostStep, 1) << "the ghost's turn began at once";
  ASSERT_TRUE(RunUntil([&] { return Scene().currentGhostStep > 0 && Scene().currentState == GameState::PlayersTurn; }));
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1)) << "the ghost's strike sent the hero home";
}

TEST_F(TutorialTest, ThirdStageLairGuardsTheCornerAndADeadHeroComesBackAtOnce) {
  LevelParameters level;
  level.levelID = 0;
  level.tileCount = 6;
  level.removeWallsCount = 17;
  level.ghostSpeed = 1;
  level.coinsReward = 100;
  level.experienceOnWin = 25;
  Begin(level, PlayerClass::Warrior, {},
        PreferenceMap{{"FirstTutorialComplete", std::string("true")}, {"SecondTutorialComplete", std::string("true")}});
  EXPECT_EQ(Scene().currentState, GameState::SetPlayersStartPoint);
  Tap(4, 4);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1));
  EXPECT_TRUE(Tile(5, 5).isCurrentTreasureTile && Tile(5, 5).isStartGhostTile);
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(5, 5));
  ASSERT_TRUE(RunUntilHeroTurn());
  Hero().MovementRate(2);  // down, and no potion
  Scene().CheckState();
  EXPECT_TRUE(Hero().isDead);
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_FALSE(Hero().isDead) << "the tutorial revives the hero";
  EXPECT_EQ(Hero().MovementRate(), 4);
  EXPECT_FALSE(Scene().showEndScreen);
  EXPECT_TRUE(IsShown(Scene().tryAgainInfoPanel));
}

}  // namespace
}  // namespace cw
