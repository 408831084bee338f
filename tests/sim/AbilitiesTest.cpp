/*
 * Plays short simulated runs on a four-by-four room to check hero abilities, traps, the ghost and
 * the offer of another life. The tests begin through StartAt00, then write hero, tile and ghost
 * fields directly to set up a rare situation without playing towards it. They advance the run
 * until a condition holds and compare the fields with values read beforehand. Effects that belong
 * to a turn start need their fields set before NextTurn, because that helper returns only once the
 * following hero's turn has begun.
 */
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "core/GameController.h"
#include "turns/GameplayHelpFunctions.h"

namespace cw {
namespace {

class AbilitiesTest : public test::RunFixture {
 protected:
  // Starts on [0][0] of the open room and waits for the first turn.
  void StartAt00(PlayerClass hero, std::vector<std::string> items = {}) {
    Begin(OpenRoom(), hero, std::move(items));
    Tap(0, 0);
    // The ghost sleeps out of reach in the far corner.
    for (int z = 0; z < 4; ++z) {
      for (int x = 0; x < 4; ++x) {
        // Clears all sixteen tiles first, so whatever ghost or treasure placement the start made
        // cannot linger beside the corner chosen below.
        Tile(z, x).isStartGhostTile = Tile(z, x).isCurrentGhostTile = Tile(z, x).isCurrentTreasureTile = false;
      }
    }
    Tile(3, 3).isStartGhostTile = Tile(3, 3).isCurrentGhostTile = true;
    // The tile flags and the ghost's own tile pointer are separate records, so both have to name
    // [3][3].
    Ghost().CurrentTile(&Tile(3, 3));
  }
  // Ends the turn and waits for the next one to begin.
  void NextTurn() {
    SetShown(Scene().skipButton, true);
    RunSeconds(1.1);  // past the skip button's own pause
    ASSERT_TRUE(RunUntilHeroTurn());
    Press("skip");
    // Waits for the old turn to be left first; otherwise the wait below could be met at once by
    // the turn that was just skipped.
    ASSERT_TRUE(RunUntil([&] { return Scene().currentState != GameState::PlayersTurn; }));
    ASSERT_TRUE(RunUntilHeroTurn());
  }
};

TEST_F(AbilitiesTest, BarbarianRegeneratesBelowFullWithACooldownAndNotWithTheTreasure) {
  StartAt00(PlayerClass::Barbarian);
  ASSERT_TRUE(RunUntilHeroTurn());
  const int full = config.Hero(PlayerClass::Barbarian).movementRate;
  const int cooldown = config.Hero(PlayerClass::Barbarian).abilityCount;
  Hero().MovementRate(full - 3);
  EXPECT_EQ(Hero().barbarianAbilityCD, cooldown) << "a loss restarts the cooldown";
  Hero().MovementRate(full - 3);
  EXPECT_EQ(Hero().barbarianAbilityCD, cooldown) << "the same rate is no loss";
  // With the cooldown at zero the ability is ready, so the next turn start gives one point back,
  // from full - 3 to full - 2, and restarts the cooldown.
  Hero().barbarianAbilityCD = 0;
  NextTurn();
  EXPECT_EQ(Hero().MovementRate(), full - 2);
  EXPECT_EQ(Hero().barbarianAbilityCD, cooldown);
  Hero().haveTreasure = true;
  NextTurn();  // a running cooldown counts down even with the treasure
  EXPECT_EQ(Hero().barbarianAbilityCD, cooldown - 1);
  NextTurn();  // ready, but carrying the treasure: no regeneration
  EXPECT_EQ(Hero().MovementRate(), full - 2);
}

TEST_F(AbilitiesTest, MageIsOfferedClairvoyanceWhileUsesRemain) {
  StartAt00(PlayerClass::Mage);
  ASSERT_TRUE(RunUntil([&] { return Scene().currentState == GameState::UseAbility; }));
  EXPECT_EQ(Hero().mageAbilityCounter, 1) << "the offer counts the use";
  session->Tick();  // the highlight of every tile comes one frame later
  // The trap lies three rows from the hero at [0][0], so only the spell, not a step or a
  // neighbouring tile, can account for its being revealed.
  Tile(3, 0).isPikeTrap = Tile(3, 0).isTrap = true;
  Tap(3, 0);
  EXPECT_TRUE(Tile(3, 0).isClairvoyanceUsed && Tile(3, 0).isExplored && Tile(3, 0).visibleTrap);
  // This is the picture ChangeLightning picks when the centre and all four sides are lit.
  EXPECT_EQ(Tile(3, 0).lightTile->GetUi()->sprite, Tile(3, 0).pictures->tileEmpty);
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Hero().StepsLeft(), Hero().MovementRate());
  // Puts the counter at its limit, as if every use had been spent.
  Hero().mageAbilityCounter = GameController::Instance()->mage.SpecialAbilityParameter();
  NextTurn();
  EXPECT_EQ(Scene().currentState, GameState::PlayersTurn) << "no use left: no offer";
}

TEST_F(AbilitiesTest, MageIsOfferedClairvoyanceOnlyWhileATileCanTakeItAndSkipDeclinesIt) {
  StartAt00(PlayerClass::Mage);
  ASSERT_TRUE(RunUntil([&] { return Scene().currentState == GameState::UseAbility; }));
  Scene().EndTurnButton();  // declined: the turn begins without the spell
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Hero().StepsLeft(), Hero().MovementRate());
  EXPECT_FALSE(Hero().isMoving);
  // More uses (20) than tiles (16): once every tile has been seen the spell is no longer offered.
  for (int z = 0; z < 4; ++z) {
    // Marks fifteen of the sixteen tiles as seen, leaving [2][2] as the single target.
    for (int x = 0; x < 4; ++x) Tile(z, x).isClairvoyanceUsed = !(z == 2 && x == 2);
  }
  // NextTurn would not fit here: it waits for the hero's turn, while this turn is expected to stop
  // at the spell's offer first.
  SetShown(Scene().skipButton, true);
  RunSeconds(1.1);
  Press("skip");
  ASSERT_TRUE(RunUntil([&] { return Scene().currentState == GameState::UseAbility; })) << "one tile is left to see";
  session->Tick();
  EXPECT_TRUE(IsShown(Tile(2, 2).button));
  Tap(2, 2);
  ASSERT_TRUE(RunUntilHeroTurn());
  NextTurn();
  EXPECT_EQ(Scene().currentState, GameState::PlayersTurn) << "nothing left to see: no offer";
  // Uses still remain, so the missing offer is due to the tiles and not to a spent counter.
  EXPECT_LT(Hero().mageAbilityCounter, GameController::Instance()->mage.SpecialAbilityParameter());
}

TEST_F(AbilitiesTest, ThiefSeesSensedTrapsUntilItMovesOthersOnlyHearOfThem) {
  // Both heroes go through the same steps in a new run each; only the trap's visibility and the
  // message differ.
  for (PlayerClass hero : {PlayerClass::Thief, PlayerClass::Warrior}) {
    StartAt00(hero);
    Tile(1, 0).isPoisonDartsTrap = Tile(1, 0).isTrap = true;
    ASSERT_TRUE(RunUntilHeroTurn());
    NextTurn();  // the sensing happens at a turn start
    EXPECT_EQ(Tile(1, 0).visibleTrap, hero == PlayerClass::Thief);
    EXPECT_EQ(Scene().stateText->GetUi()->key,
              hero == PlayerClass::Thief ? "mess_task_panel_thief_ability" : "mess_task_panel_common_ability");
    Tap(0, 1);
    EXPECT_FALSE(Tile(1, 0).visibleTrap) << "shown only until the next step";
  }
}

TEST_F(AbilitiesTest, PoisonCostsOnePointPerTurnStartUntilItWearsOff) {
  StartAt00(PlayerClass::Warrior);
  ASSERT_TRUE(RunUntilHeroTurn());
  const int rate = Hero().MovementRate();
  Hero().isPoisoned = true;
  // Two turns of poison: the first turn start leaves rate - 1 and status 1, the second rate - 2
  // and no poison, and the third changes nothing.
  Hero().poisonStatus = 2;
  NextTurn();
  EXPECT_EQ(Hero().MovementRate(), rate - 1);
  EXPECT_EQ(Hero().poisonStatus, 1);
  NextTurn();
  EXPECT_EQ(Hero().MovementRate(), rate - 2);
  EXPECT_FALSE(Hero().isPoisoned);
  NextTurn();
  EXPECT_EQ(Hero().MovementRate(), rate - 2);
}

TEST_F(AbilitiesTest, PortalThrowsTheHeroUnlessAScrollClosesIt) {
  for (bool scroll : {false, true}) {
    StartAt00(PlayerClass::Warrior, scroll ? std::vector<std::string>{"scroll"} : std::vector<std::string>{});
    ASSERT_TRUE(RunUntilHeroTurn());
    Tile(0, 1).isPortalTrap = Tile(0, 1).isTrap = true;
    // Read after the start and before the step, so that the difference covers only what the portal
    // tile brings.
    const int score = Scene().totalScore;
    Tap(0, 1);
    ASSERT_TRUE(RunUntil([&] { return !Hero().isMoving; }));
    RunSeconds(2.0);
    if (scroll) {
      EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 1));
      EXPECT_FALSE(Tile(0, 1).isPortalTrap);
      EXPECT_EQ(Scene().totalScore, score + 10);
    } else {
      EXPECT_NE(Hero().CurrentTile(), &Tile(0, 1));
      EXPECT_TRUE(Tile(0, 1).isPortalTrap) << "a portal stays until a scroll closes it";
      // The hero's tile pointer and its node's position are separate, and the throw must move
      // both.
      EXPECT_EQ(Hero().GetNode().Position(), Hero().CurrentTile()->Center());
      EXPECT_LE(Scene().totalScore, score - 10);
    }
  }
}

TEST_F(AbilitiesTest, APortalThatThrowsOntoAnotherPortalThrowsAgain) {
  StartAt00(PlayerClass::Warrior);
  ASSERT_TRUE(RunUntilHeroTurn());
  // Takes the ghost off the board, undoing the placement from StartAt00, so it plays no part in
  // the chain.
  Ghost().CurrentTile(nullptr);
  Tile(3, 3).isStartGhostTile = Tile(3, 3).isCurrentGhostTile = false;
  for (int z = 0; z < 4; ++z) {
    for (int x = 0; x < 4; ++x) {
      if (z + x > 0) Tile(z, x).isPortalTrap = Tile(z, x).isTrap = true;  // everything but home
    }
  }
  const int score = Scene().totalScore;
  Tap(0, 1);
  // Every other tile throws the hero on, so [0][0] is the one place where it can come to rest. The
  // number of throws is not fixed, hence the long limit.
  ASSERT_TRUE(RunUntil([&] { return Hero().CurrentTile() == &Tile(0, 0) && !Hero().isMoving; }, 60 * 120));
  EXPECT_EQ(Hero().GetNode().Position(), Tile(0, 0).Center());
  EXPECT_LE(Scene().totalScore, score - 10);
  // Three throws, for example, cost 30 and leave no remainder; the check above demands at least
  // one.
  EXPECT_EQ((score - Scene().totalScore) % 10, 0) << "10 points a throw";
  ASSERT_TRUE(RunUntilHeroTurn()) << "the chain ends and the run goes on";
}

TEST_F(AbilitiesTest, GhostFliesDiagonallyAndSendsTheStruckHeroHomeWithDamage) {
  StartAt00(PlayerClass::Warrior);
  ASSERT_TRUE(RunUntilHeroTurn());
  // Two steps, by way of [0][1], bring the hero to [1][1], on the same diagonal as the ghost's
  // corner.
  Tap(0, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  Tap(1, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  const int rate = Hero().MovementRate();
  Ghost().isGhostActive = true;  // awake in its lair at [3][3]
  Press("skip");
  SetShown(Scene().skipButton, true);
  Press("skip");
  ASSERT_TRUE(RunUntil([&] { return Scene().currentGhostStep == 1 && Scene().currentState != GameState::Wait; }));
  EXPECT_EQ(Ghost().CurrentTile(), &Tile(2, 2)) << "towards the hero on the diagonal";
  // From [3][3] to [2][2] both indexes fall by one, which is expected as a turn of 225 degrees
  // about the y axis.
  EXPECT_FLOAT_EQ(Ghost().GetNode().LocalEuler().y, 225.0F);
  ASSERT_TRUE(RunUntilHeroTurn());
  RunSeconds(1.1);
  Press("skip");
  // The second diagonal step takes the ghost from [2][2] to the hero's tile at [1][1].
  ASSERT_TRUE(RunUntil([&] { return Scene().currentGhostStep == 2 && Scene().currentState != GameState::Wait; }));
  EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 0)) << "struck and sent home";
  // The hero's own damage ratio and the ghost's power are both taken off the rate read before the
  // ghost woke.
  EXPECT_EQ(Hero().MovementRate(), rate - Hero().damageRatio - Ghost().ghostPower);
  EXPECT_TRUE(Ghost().isGhostVisible);
}

TEST_F(AbilitiesTest, ALossOffersOneResurrectionOffline) {
  StartAt00(PlayerClass::Warrior);
  session->GetEngine().internetReachable = false;  // offline, the offer is still made
  ASSERT_TRUE(RunUntilHeroTurn());
  // A rate of 2 is low enough for the state check to end the run as a loss.
  Hero().MovementRate(2);
  Scene().CheckState();
  ASSERT_TRUE(RunUntil([&] { return session->IsOver(); }));
  EXPECT_TRUE(IsShown(Scene().AnotherLifePanel));
  // The run already counts as over, but the end screen is held back while the offer stands.
  EXPECT_FALSE(Scene().showEndScreen);
  SetShown(Scene().AnotherLifePanel, false);  // the offer's panel closes as the video is taken
  GameplayHelpFunctions::ResurrectPlayer();
  EXPECT_FALSE(Hero().isDead);
  // Resurrection lifts the rate from 2 to 4, enough for another hero's turn to begin.
  EXPECT_EQ(Hero().MovementRate(), 4);
  ASSERT_TRUE(RunUntilHeroTurn()) << GameStateName(Scene().currentState);
  Hero().MovementRate(2);
  Scene().CheckState();
  ASSERT_TRUE(RunUntil([&] { return Scene().showEndScreen; }))
      << GameStateName(Scene().currentState);  // the second loss goes straight to the end
  EXPECT_EQ(session->Result().outcome, "loss");
}

}  // namespace
}  // namespace cw
