/*
 * Plays short headless runs and checks the rules of play: taps, traps, class abilities, the ghost,
 * the treasure, skipping and replays. The hand-made runs share one course: Begin builds the board,
 * a first tap picks the start tile, RunUntilHeroTurn waits until taps count again, and then the
 * test taps on or presses skip, in most cases after writing tile flags or hero values straight
 * into the live scene. Such edits must come after Begin, which replaces the whole session. The
 * replay test at the end skips the fixture's session and compares the results of complete runs
 * instead.
 */
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "board/CameraZoomAndScroll.h"
#include "dungeon/SceneGenerationManager.h"
#include "sim/Simulator.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/WallManager.h"

namespace cw {
namespace {

using RunRulesTest = test::RunFixture;

TEST_F(RunRulesTest, StartTileTreasureFarAwayAndTheStartingScore) {
  LevelParameters level;
  level.tileCount = 8;
  level.removeWallsCount = 8;
  level.trapsCount = 5;
  level.ghostSpeed = 2;
  level.ghostDamage = 1;
  level.gameMode = GameMode::Medium;
  Begin(level, PlayerClass::Warrior);
  EXPECT_EQ(Scene().currentState, GameState::SetPlayersStartPoint);
  Tap(0, 0);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 0));
  EXPECT_EQ(Tile(0, 0).isStartPlayerTile, 0);
  EXPECT_EQ(Scene().currentTrapsCount, 5);
  // Five traps, ghost speed 2 and ghost damage 1 give 8 * 10 = 80, and with the fixed 100 the run
  // starts at 180.
  EXPECT_EQ(Scene().totalScore, (5 + 2 + 1) * 10 + 100);
  int lairs = 0;
  for (int z = 0; z < 8; ++z) {
    for (int x = 0; x < 8; ++x) {
      const TileManager& t = Tile(z, x);
      if (!t.isStartGhostTile) continue;
      ++lairs;
      // The start is [0][0], so z + x is the walking distance to it; on this board of side 8 the
      // bound is 8 - 2 = 6.
      EXPECT_GE(z + x, 6) << "the lair lies at least size - 2 steps from the start";
      EXPECT_TRUE(t.isCurrentTreasureTile && !t.isTrap && !t.isBonus);
    }
  }
  // Also keeps the checks inside the loop from passing unnoticed on a board without a lair.
  EXPECT_EQ(lairs, 1);
  EXPECT_FALSE(IsShown(Scene().treasure));  // Medium: hidden until revealed
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Hero().movementRateAtTheStartOfTurn, config.Hero(PlayerClass::Warrior).movementRate);
}

TEST_F(RunRulesTest, TapsOutsideTheOfferedTilesAreIgnored) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Tap(1, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  // The counter is text: a step appends the character 1, so `before + "1"` below stands for
  // exactly one more step.
  const std::string before = Scene().stepCounter;
  for (auto [z, x] : {std::pair{2, 2}, {1, 1}, {3, 1}, {0, 0}}) Tap(z, x);  // diagonal, own tile, two away
  EXPECT_EQ(Scene().stepCounter, before);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 1));
  Tap(1, 2);  // a neighbour: a step
  EXPECT_EQ(Scene().stepCounter, before + "1");
  Tap(1, 3);  // while moving: ignored, the highlight is off
  EXPECT_EQ(Scene().stepCounter, before + "1");
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Hero().CurrentTile(), &Tile(1, 2));
  EXPECT_EQ(Hero().GetNode().Position(), Tile(1, 2).Center());
  EXPECT_TRUE(Tile(1, 2).isExplored);
}

TEST_F(RunRulesTest, PotionSavesAtThreeOrLessElseTheHeroDies) {
  struct Case {
    bool potion;
    int damage;
    bool dead;
    int rate;
  };
  for (const Case& c : {Case{true, 5, false, 4}, Case{false, 5, true, 3}, Case{false, 2, false, 6}}) {
    Begin(OpenRoom(), PlayerClass::Warrior, c.potion ? std::vector<std::string>{"potion"} : std::vector<std::string>{});
    Tap(0, 0);
    ASSERT_TRUE(RunUntilHeroTurn());
    // Fetched anew for each case, since Begin destroys the previous session and its hero with it.
    PlayerManager& hero = Hero();
    hero.isPoisoned = true;
    hero.poisonStatus = 2;
    const int deaths = Scene().deathCounter;
    // The setter itself settles potion or death, so the results can be read with no tick in
    // between. A damage of 5 sets 8 - 5 = 3, which is within the deadly range; a damage of 2 sets
    // 6, which is not.
    hero.MovementRate(8 - c.damage);
    EXPECT_EQ(hero.isDead, c.dead);
    EXPECT_EQ(hero.MovementRate(), c.dead ? 8 - c.damage : c.rate);
    // Falling to three or less counts as a death even when the potion saves the hero: the first
    // case expects one more death although isDead stays false.
    EXPECT_EQ(Scene().deathCounter, deaths + (8 - c.damage <= 3 ? 1 : 0));
    if (c.potion) {
      EXPECT_EQ(hero.potionCount, 0);
      EXPECT_FALSE(hero.isPoisoned);  // the potion cures poison too
      EXPECT_EQ(hero.CurrentStep(), 0);
    }
  }
}

TEST_F(RunRulesTest, KnightBlocksPikesWhenReadyThenCoolsDown) {
  Begin(OpenRoom(), PlayerClass::Knight);
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  // Two pike tiles in a row: the first strike meets a ready shield, the second comes while the
  // ability is still cooling down.
  for (auto [z, x] : {std::pair{0, 1}, {0, 2}}) {
    Tile(z, x).isPikeTrap = true;
    Tile(z, x).isTrap = true;
  }
  const int rate = Hero().MovementRate();
  Tap(0, 1);
  RunSeconds(1.5);                         // the strike comes after the hero has arrived
  EXPECT_EQ(Hero().MovementRate(), rate);  // blocked
  EXPECT_EQ(Hero().knightAbilityCD, config.Hero(PlayerClass::Knight).abilityCount);
  ASSERT_TRUE(RunUntilHeroTurn());
  Tap(0, 2);
  RunSeconds(1.5);
  // The loss is measured from the rate before both strikes, so it also proves that the first one
  // cost nothing.
  EXPECT_EQ(Hero().MovementRate(), rate - config.Hero(PlayerClass::Knight).damageRatio);
}

TEST_F(RunRulesTest, RangerKeepsOneStepAfterABumpOthersLoseTheTurn) {
  for (PlayerClass hero : {PlayerClass::Ranger, PlayerClass::Warrior}) {
    LevelParameters level = OpenRoom();
    level.removeWallsCount = 0;  // one wall down: the maze is nearly whole
    Begin(level, hero);
    Tap(1, 1);
    ASSERT_TRUE(RunUntilHeroTurn());
    TileManager& here = *Hero().CurrentTile();
    // Find a side closed by a wall not yet seen.
    const struct {
      // The tile beyond each side and whether a wall closes that side; top leads to z + 1 and
      // right to x + 1.
      int z, x;
      bool closed;
    } sides[] = {{here.z + 1, here.x, here.top},
                 {here.z - 1, here.x, here.bot},
                 {here.z, here.x + 1, here.right},
                 {here.z, here.x - 1, here.left}};
    bool bumped = false;
    for (const auto& s : sides) {
      // A closed side on the board's rim would have no tile to tap.
      if (!s.closed || !Scene().tilesMatrix.Inside(s.z, s.x)) continue;
      const std::string steps = Scene().stepCounter;
      Tap(s.z, s.x);
      EXPECT_EQ(Scene().stepCounter, steps + "1") << "a bump counts as a step";
      if (hero == PlayerClass::Ranger) {
        RunSeconds(0.6);
        EXPECT_EQ(Hero().StepsLeft(), 1) << "whatever was left, one step remains";
      } else {
        EXPECT_EQ(Hero().StepsLeft(), 0) << "the turn is over";
      }
      EXPECT_EQ(Hero().CurrentTile(), &here);
      EXPECT_TRUE(Hero().CurrentTile() == &here);
      bumped = true;
      // One bump is enough, and for the warrior it has already used up the turn.
      break;
    }
    // If [1][1] had no closed side, the loop would check nothing; this makes such a board fail the
    // test.
    EXPECT_TRUE(bumped);
  }
}

TEST_F(RunRulesTest, WebEndsTheTurnUnlessATorchBurnsIt) {
  for (bool torch : {false, true}) {
    Begin(OpenRoom(), PlayerClass::Warrior, torch ? std::vector<std::string>{"torch"} : std::vector<std::string>{});
    Tap(0, 0);
    ASSERT_TRUE(RunUntilHeroTurn());
    Tile(0, 1).isWebTrap = true;
    Tile(0, 1).isTrap = true;
    // Taken before the step, so that only the web's effect is compared: ten points gained for
    // burning it, ten lost for being caught.
    const int score = Scene().totalScore;
    Tap(0, 1);
    RunSeconds(torch ? 3.0 : 1.5);
    EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 1));
    EXPECT_EQ(Tile(0, 1).isWebTrap, !torch) << "burnt only by a torch";
    EXPECT_EQ(Scene().totalScore, score + (torch ? 10 : -10));
    EXPECT_EQ(Hero().torchCount, 0);
  }
}

TEST_F(RunRulesTest, GhostWakesWithinThreeStepsOfItsLair) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  // The lair in the far corner, six steps away.
  for (int z = 0; z < 4; ++z) {
    // Clears the lair that the board was built with, so that the one set below is the only one.
    for (int x = 0; x < 4; ++x) Tile(z, x).isStartGhostTile = Tile(z, x).isCurrentGhostTile = false;
  }
  Tile(3, 3).isStartGhostTile = Tile(3, 3).isCurrentGhostTile = true;
  // The ghost keeps its own pointer to its tile, which has to agree with the flags.
  Ghost().CurrentTile(&Tile(3, 3));
  // Distance is walked along rows and columns: from [0][x] to [3][3] it is 3 + (3 - x) = 6 - x.
  // Counted with diagonals it would be 3 from the start, and the ghost would wake too early for
  // these cases.
  for (auto [x, awake] : {std::pair{1, false}, {2, false}, {3, true}}) {  // distance 5, 4, then 3
    Tap(0, x);
    ASSERT_TRUE(RunUntilHeroTurn());
    EXPECT_EQ(Ghost().isGhostActive, awake) << "at distance " << 6 - x;
  }
}

TEST_F(RunRulesTest, CarryingTheTreasureToTheOwnStartTileWins) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  // The ghost has gone hunting elsewhere; the treasure lies next to the hero.
  Ghost().isGhostActive = false;
  for (int z = 0; z < 4; ++z) {
    for (int x = 0; x < 4; ++x) Tile(z, x).isCurrentTreasureTile = Tile(z, x).isCurrentGhostTile = false;
  }
  Tile(0, 1).isCurrentTreasureTile = true;
  Tap(0, 1);
  // Stops at the tick of the pickup, so the rate and the steps left are read before a new turn can
  // change them.
  ASSERT_TRUE(RunUntil([&] { return Hero().haveTreasure; }));
  EXPECT_EQ(Hero().MovementRate(), 4);
  EXPECT_EQ(Hero().StepsLeft(), 0) << "the treasure ends the heroes' part of the cycle";
  ASSERT_TRUE(RunUntil([&] { return !Hero().isMoving; }));
  ASSERT_TRUE(RunUntilHeroTurn());
  Tap(0, 0);
  ASSERT_TRUE(RunUntil([&] { return session->IsOver(); }));
  EXPECT_EQ(session->Result().outcome, "win");
  EXPECT_TRUE(Scene().showAnotherScreen);  // never a resurrect offer after a win
}

TEST_F(RunRulesTest, ASeenWallBetweenTheCameraAndTheHeroTurnsSeeThrough) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Tap(2, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  const SceneGenerationManager& generator = *SceneGenerationManager::Instance();
  Node& piece = session->GetEngine().Instantiate(generator.wall, glm::vec3(1, 0, 2));  // along the bottom of [2][1]
  WallManager& wall = *piece.Get<WallManager>();
  Node& camera = CameraZoomAndScroll::Instance()->GetNode();
  camera.StopAllRoutines();  // no glide in the way
  // With the controller on, its own frame update could move the camera away from the position set
  // below, which is far under the normal heights.
  CameraZoomAndScroll::Instance()->enabled = false;
  camera.SetPosition(glm::vec3(0.5F, 0.3F, -1.0F));  // low, looking at the hero through that edge
  session->Tick();
  EXPECT_FALSE(wall.IsTransparent()) << "an unseen wall keeps its look";
  // Nothing but this changes between the two ticks, so the wall turning transparent depends on its
  // having been seen.
  GameplayHelpFunctions::MakeWallVisible(&wall);  // seen: it takes part in the ray tests
  session->Tick();
  EXPECT_TRUE(wall.IsTransparent());
  EXPECT_TRUE(Scene().currentHiddenWall == &wall);
}

TEST_F(RunRulesTest, SkipTwiceWithinASecondActsOnce) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  SetShown(Scene().skipButton, true);
  Press("skip");
  EXPECT_EQ(Hero().StepsLeft(), 0);
  // Just past the one-second lock, so the next press counts again.
  RunSeconds(1.1);
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_TRUE(Scene().isSkipButtonInteractable);
  Press("skip");
  // Without a fresh turn the second press could be refused because the turn had ended, and the
  // lock would go untested. The step count is zeroed for the same reason: a skip that took effect
  // would show in it.
  Scene().currentState = GameState::PlayersTurn;  // a fresh turn within the second
  Hero().CurrentStep(0);
  Press("skip");
  EXPECT_EQ(Hero().CurrentStep(), 0) << "the second press within 1 s is ignored";
}

TEST_F(RunRulesTest, SameSeedAndInputsPlayTheSameRunAndAReplayReproducesIt) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config);
  ReplayHeader header;
  header.level.gameMode = GameMode::Medium;
  header.level.tileCount = 8;
  header.level.removeWallsCount = 8;
  header.level.trapsCount = 6;
  header.level.bonusesCount = 4;
  header.level.ghostDamage = 1;
  header.hero = PlayerClass::Knight;
  header.keys = FinishedTutorialKeys();
  for (std::uint64_t seed : {3U, 4U}) {
    header.seed = seed;
    Replay recorded;
    const RunResult first = PlayWithBot(*loaded.config, header, &recorded);
    // The comparisons need a finished run, and so does the late input added at the end.
    EXPECT_NE(first.outcome, "running");
    // Goes through the written text and back, so anything the format dropped that matters to play
    // would show up as a different result.
    auto parsed = ParseReplay(WriteReplay(recorded));
    ASSERT_TRUE(parsed.value) << parsed.error;
    // Played twice, so that state left over from one replay would show in the next.
    for (int again = 0; again < 2; ++again) {
      const RunResult replayed = PlayScripted(*loaded.config, *parsed.value, kMaxRunTicks);
      EXPECT_EQ(replayed.outcome, first.outcome);
      EXPECT_EQ(replayed.score, first.score);
      EXPECT_EQ(replayed.steps, first.steps);
      EXPECT_EQ(replayed.deaths, first.deaths);
      EXPECT_EQ(replayed.ghostSteps, first.ghostSteps);
      // The strictest of the comparisons: the run must end on the very same tick, not just with
      // the same outcome.
      EXPECT_EQ(replayed.tick, first.tick);
    }
    // An input after the run's end has nothing to do: the run is not played on up to its tick.
    parsed.value->inputs.push_back({kMaxInputTick, PressButton{"skip"}});
    const RunResult padded = PlayScripted(*loaded.config, *parsed.value, kMaxRunTicks);
    EXPECT_EQ(padded.tick, first.tick);
    EXPECT_EQ(padded.outcome, first.outcome);
  }
}

}  // namespace
}  // namespace cw
