/*
 * Plays the three tutorial stages through taps, button presses and simulated time, and checks the
 * board, the hints and the order of turns along the way. Begin starts a run and comes before any
 * tap or check; levelID 0 goes together with the preferences that pick the stage: none for the
 * first, FirstTutorialComplete for the second, both completion keys for the third. Tiles and taps
 * are given as z, then x. The longer tests are one continuous run, so each step depends on the
 * position the earlier ones left.
 */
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
  // Three of the home's four sides are walled, which leaves (1,2) as the way out. Top faces z + 1
  // and bot faces z - 1, so (0,1) lies behind the bot wall.
  EXPECT_TRUE(Tile(1, 1).top && Tile(1, 1).bot && Tile(1, 1).left);
  EXPECT_FALSE(IsShown(Tile(0, 1).button));  // behind the new walls: not offered
  EXPECT_TRUE(IsShown(Tile(1, 2).button));
  Tap(1, 2);
  ASSERT_TRUE(RunUntilHint(Scene().weaponIsUselessInfoPanel));
  // The turn is held in Wait while the hint is up; the ghost starts when the panel closes, not
  // when the hero steps.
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
  // The tap on (4,4) only starts the run: the hero still lands on (1,1). With 6 tiles a side the
  // far corner is (5,5), shared here by the treasure and the ghost's start.
  Tap(4, 4);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1));
  EXPECT_TRUE(Tile(5, 5).isCurrentTreasureTile && Tile(5, 5).isStartGhostTile);
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(5, 5));
  ASSERT_TRUE(RunUntilHeroTurn());
  // The rate is set by hand instead of waiting for a strike, and CheckState makes the scene act on
  // it. Finding 4 on the next hero turn shows that the revival also restored the rate.
  Hero().MovementRate(2);  // down, and no potion
  Scene().CheckState();
  EXPECT_TRUE(Hero().isDead);
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_FALSE(Hero().isDead) << "the tutorial revives the hero";
  EXPECT_EQ(Hero().MovementRate(), 4);
  EXPECT_FALSE(Scene().showEndScreen);
  EXPECT_TRUE(RunUntilHint(Scene().tryAgainInfoPanel)) << "after the hints already up";
  EXPECT_EQ(Scene().outcome, RunOutcome::Running) << "the fall is no defeat";
  EXPECT_EQ(session->Result().outcome, "running");
}

TEST_F(TutorialTest, SecondStageAlwaysLeavesTheWayToTheTreasureOpen) {
  // A level-0 board the carving leaves with walls (not the tutorial's own open room).
  LevelParameters level = OpenRoom();
  level.levelID = 0;
  level.tileCount = 7;
  level.removeWallsCount = 8;
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    Begin(level, PlayerClass::Warrior, {}, PreferenceMap{{"FirstTutorialComplete", std::string("true")}}, seed);
    // A wall is stored on both tiles it separates, so the passage is open only when neither flag
    // is set.
    EXPECT_FALSE(Tile(1, 1).right || Tile(1, 2).left) << "seed " << seed;
    EXPECT_TRUE(IsShown(Tile(1, 2).button)) << "seed " << seed;
    EXPECT_TRUE(Tile(2, 1).bot && Tile(0, 1).top && Tile(1, 0).right) << "walls close from both sides";
  }
}

// The second stage as a new player meets it: caught and sent home, taught to
// wait, then luring the ghost off its treasure and carrying it home.
TEST_F(TutorialTest, SecondStageTeachesTheStrikeAndTheSkipAndEndsInAWin) {
  LevelParameters level = OpenRoom();
  level.levelID = 0;
  Begin(level, PlayerClass::Warrior, {}, PreferenceMap{{"FirstTutorialComplete", std::string("true")}});
  // Closes the hints on top of it, then the hint itself, as a player would.
  auto closeHint = [&](const Ref<Node>& panel) {
    ASSERT_TRUE(RunUntilHint(panel));
    // Other panels may lie on top, and a press may close one of those first, so up to five presses
    // are tried, stopping once this panel is gone.
    for (int i = 0; i < 5 && IsShown(panel); ++i) {
      RunSeconds(1.05);  // a close button is locked for a second
      Press("closeInfoPanel");
    }
    ASSERT_FALSE(IsShown(panel));
  };
  auto walk = [&](std::initializer_list<std::pair<int, int>> path) {
    for (const auto& [z, x] : path) {
      // A step can pass the turn to the ghost, so each one waits for the hero's turn before it
      // checks that the tile is offered.
      ASSERT_TRUE(RunUntilHeroTurn());
      ASSERT_TRUE(IsShown(Tile(z, x).button)) << z << "," << x;
      Tap(z, x);
    }
  };
  auto skip = [&] {
    ASSERT_TRUE(RunUntilHeroTurn());
    RunSeconds(1.05);
    Press("skip");
    // Without this wait, a RunUntilHeroTurn right after the skip could be satisfied by the very
    // turn being skipped.
    ASSERT_TRUE(RunUntil([&] { return Scene().currentState != GameState::PlayersTurn; }));
  };
  Tap(1, 2);
  closeHint(Scene().weaponIsUselessInfoPanel);
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1)) << "caught and sent home";
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(1, 2)) << "the ghost stands in the doorway";
  EXPECT_TRUE(IsShown(Scene().damageInfoPanel));
  closeHint(Scene().skipButtonInfoPanel);
  EXPECT_TRUE(IsShown(Scene().skipButton));

  skip();  // waiting at home: the ghost goes back to guard its treasure
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(1, 3));
  EXPECT_FALSE(IsShown(Scene().weaponIsUselessInfoPanel)) << "the waking is not played again";

  walk({{1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}});  // lure it away from the treasure
  skip();
  skip();
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(3, 1));
  // The ghost at (3,1) is next to the hero at (3,0), so the way back runs along z = 2 to (1,3)
  // instead of through its tile.
  walk({{2, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 3}});  // round it to the treasure
  ASSERT_TRUE(RunUntilHeroTurn());
  ASSERT_TRUE(Hero().haveTreasure);
  walk({{1, 2}, {1, 1}});
  ASSERT_TRUE(RunUntil([&] { return session->IsOver(); }));
  EXPECT_EQ(Scene().outcome, RunOutcome::Won);
  EXPECT_TRUE(Scene().showEndScreen);
}

}  // namespace
}  // namespace cw
