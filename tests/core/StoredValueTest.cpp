/*
 * Checks counters that are stored as comma-separated signed parts and read as their sum, first
 * through the bare parser and then through the game's accessors. The ProfileTest cases use the
 * fixture's game and engine: they write raw texts into Prefs, act through the game, and look at
 * the value, the stored text and the log. The level-up and energy cases first set the tables on
 * the game that those rules read.
 */
#include <gtest/gtest.h>

#include <string>

#include "CoreFixture.h"
#include "core/StoredValue.h"

namespace cw {
namespace {

TEST(StoredValueTest, ReadsTheSumAndDefinesDamagedTexts) {
  struct Case {
    const char* text;
    int value;
    bool clean;
  };
  // A bad part counts as 0 and the others still add up: "12,abc,3" gives 12 + 0 + 3 = 15 but is
  // not clean. Clamping comes after the last part, so "2147483647,1,-1" passes the 32-bit limit
  // midway and still ends clean.
  const Case cases[] = {
      {"0,0,100,-30", 70, true},
      {"10,10", 20, true},
      {"-5", -5, true},
      {" 7 , +3", 10, true},
      {"", 0, false},                       // empty text
      {"5,,3", 8, false},                   // empty part
      {"12,abc,3", 15, false},              // not a number
      {"1.5,2", 2, false},                  // not an integer
      {"5000000000,1", 1, false},           // a part beyond 32 bits
      {"2147483647,1", 2147483647, false},  // the sum saturates instead of wrapping
      {"-2147483648,-1", -2147483647 - 1, false},
      {"2147483647,1,-1", 2147483647, true},  // only the final sum counts
  };
  for (const Case& c : cases) {
    const StoredValue v = ParseStoredValue(c.text);
    EXPECT_EQ(v.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(v.IsClean(), c.clean) << '"' << c.text << '"';
  }
}

using ProfileTest = test::CoreFixture;

TEST_F(ProfileTest, AFreshProfileHasTheDefaults) {
  EXPECT_EQ(game->EnergyCharge(), 20);
  EXPECT_EQ(game->CoinsCount(), 0);
  EXPECT_EQ(game->Bonus1Count() + game->Bonus2Count() + game->Bonus3Count() + game->Bonus4Count(), 0);
  EXPECT_EQ(game->ExperienceAmount(), 0);
  EXPECT_EQ(game->CurrentLevel(), 1);
  EXPECT_EQ(engine.Prefs().GetString("energyCharge"), "10,10");
}

TEST_F(ProfileTest, SettersAddAndStartUpCompactsCoinsEnergyAndExperience) {
  // With an argument the accessor adds and without one it reads. Adding appends a part, so "0,0"
  // grows to "0,0,100" and then "0,0,100,-30".
  game->CoinsCount(100);
  game->CoinsCount(-30);
  EXPECT_EQ(engine.Prefs().GetString("coinsCount"), "0,0,100,-30");
  EXPECT_EQ(game->CoinsCount(), 70);
  game->Bonus2Count(1);
  game->Bonus2Count(1);
  engine.Tick();  // the first frame compacts
  // Compaction keeps the last part and folds the rest into one: the sum is 70 and the last part
  // -30, so the first becomes 70 - (-30) = 100.
  EXPECT_EQ(engine.Prefs().GetString("coinsCount"), "100,-30");
  EXPECT_EQ(engine.Prefs().GetString("energyCharge"), "10,10");
  EXPECT_EQ(engine.Prefs().GetString("experienceAmount"), "0,0");
  EXPECT_EQ(engine.Prefs().GetString("bonus2"), "0,0,1,1");  // bonus keys are never compacted
  game->CurrentLevel(4);
  EXPECT_EQ(engine.Prefs().GetInt("currentLevel"), 4);  // absolute
}

TEST_F(ProfileTest, DamagedTextsReadAsDefinedLogOnceAndHealOnTheNextWrite) {
  engine.Prefs().SetString("bonus3", "2,oops,3");
  EXPECT_EQ(game->Bonus3Count(), 5);
  EXPECT_EQ(game->Bonus3Count(), 5);
  // Two reads of the same damaged text leave a single log line.
  EXPECT_EQ(engine.log.Count("\"bonus3\""), 1U);
  game->Bonus3Count(-1);
  // The write replaces the damaged text with the value it read as, 2 + 0 + 3 = 5, and then adds
  // its own part.
  EXPECT_EQ(engine.Prefs().GetString("bonus3"), "5,-1");
  EXPECT_EQ(game->Bonus3Count(), 4);

  // The parts add up to 4294966000, which is beyond a 32-bit int.
  engine.Prefs().SetString("coinsCount", "2147483000,2147483000");
  EXPECT_EQ(game->CoinsCount(), 2147483647);
  game->CoinsCount(100);  // saturates instead of wrapping to a negative purse
  EXPECT_EQ(game->CoinsCount(), 2147483647);
  EXPECT_TRUE(engine.log.Contains("\"coinsCount\""));

  engine.Prefs().SetString("experienceAmount", "");
  EXPECT_EQ(game->ExperienceAmount(), 0);
  game->UpdateValue("experienceAmount", 0);
  EXPECT_EQ(engine.Prefs().GetString("experienceAmount"), "0,0");
}

// Another tool writes a counter as a plain integer ("UPDATE prefs SET value=5"): it is that number, not 0.
TEST_F(ProfileTest, ACounterStoredAsAnIntegerReadsAsItsNumberAndKeepsItOnWrites) {
  engine.Prefs().SetInt("coinsCount", 5);
  EXPECT_EQ(game->CoinsCount(), 5);
  game->CoinsCount(3);
  EXPECT_EQ(game->CoinsCount(), 8);
  EXPECT_EQ(engine.Prefs().GetString("coinsCount"), "5,3");
  engine.Prefs().SetInt("experienceAmount", -7);
  // UpdateValue sets the total where the accessors add to it: the result is 20, not -7 + 20 = 13.
  game->UpdateValue("experienceAmount", 20);
  EXPECT_EQ(game->ExperienceAmount(), 20);
  EXPECT_FALSE(engine.log.Contains("\"coinsCount\"")) << "an integer is no damage";
}

TEST_F(ProfileTest, UpdateValueKeepsTheLastPartAndSkipsMissingKeys) {
  engine.Prefs().SetString("coinsCount", "1,2,3,40");
  game->UpdateValue("coinsCount", 46);
  // The last part, 40, stays and the first takes up the difference to the new total: 46 - 40 = 6.
  EXPECT_EQ(engine.Prefs().GetString("coinsCount"), "6,40");
  game->UpdateValue("nothingHere", 5);
  EXPECT_FALSE(engine.Prefs().HasKey("nothingHere"));
}

TEST_F(ProfileTest, LevelUpRule) {
  struct Case {
    int level;
    int experience;
    bool levelsUp;
    int levelAfter;
    int experienceAfter;
  };
  // With the list (10, 20, 30) the player level runs from 1 to 3.
  const Case cases[] = {
      {1, 25, true, 2, 15}, {2, 15, false, 2, 15},
      {2, 20, true, 3, 0},  {3, 999, false, 3, 999},  // top level: the last entry is never consulted
      {1, 9, false, 1, 9},
  };
  game->experienceAmountForLevelUp = {10, 20, 30};
  for (const Case& c : cases) {
    // Without this reset, experience would pile up from case to case, because its setter adds.
    // Clearing the analytics makes the event count below apply to one case.
    engine.Prefs().DeleteAll();
    engine.DefaultAnalytics().Clear();
    game->CurrentLevel(c.level);
    game->ExperienceAmount(c.experience);
    // Level 1 looks at the first entry: 25 - 10 leaves 15 on level 2. Reaching the amount exactly
    // is enough, as 20 on level 2 leaves 0 on level 3.
    EXPECT_EQ(game->CheckForLevelUp(), c.levelsUp) << "level " << c.level << " xp " << c.experience;
    EXPECT_EQ(game->CurrentLevel(), c.levelAfter);
    EXPECT_EQ(game->ExperienceAmount(), c.experienceAfter);
    EXPECT_EQ(engine.DefaultAnalytics().Count("level_up"), c.levelsUp ? 1U : 0U);
  }
  // The log is not cleared between cases, so this line may come from any of them.
  EXPECT_TRUE(engine.log.Contains("Current level is maximum"));
}

TEST_F(ProfileTest, EnergyCapFollowsThePlayerLevel) {
  game->maxEnergyChargeForLevel = {20, 25, 30};
  // Level 1 reads the first entry, so level 3 reads the third, 30.
  EXPECT_EQ(game->MaxEnergyCharge(), 20);
  game->CurrentLevel(3);
  EXPECT_EQ(game->MaxEnergyCharge(), 30);
  game->CurrentLevel(9);  // beyond the table: the last cap, with a log line
  EXPECT_EQ(game->MaxEnergyCharge(), 30);
  EXPECT_TRUE(engine.log.Contains("no energy cap"));
}

}  // namespace
}  // namespace cw
