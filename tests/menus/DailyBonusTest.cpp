// The daily bonus on the menu: the ladder over calendar days, the panel's seven tiles, the gifts
// and their crediting, and the network it needs.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/HeroOwnership.h"
#include "menus/EconomyFixture.h"

namespace cw {
namespace {

using std::chrono::days;

// Plays the daily bonus from the profile to the screen on a menu built by the layout. A test
// writes the last day, the ladder position and the gift table, and then opens the menu, whose
// first tick runs the check. It reads back the stored keys, the counts and the tiles. The profile
// outlives the engine, so dropping the engine and launching again stands for a new process with
// the same player. The gift table has to be set before the menu opens, and the tiles can be
// reached only afterwards.
class DailyBonusTest : public EconomyFixture {
 protected:
  std::chrono::sys_days Today() { return LocalDay(time().GetTime()); }
  // A negative count stores a day in the future, which the ladder table uses for a clock that was
  // once ahead.
  void LastLaunch(int daysAgo) { prefs.SetString("LastLaunchDay", FormatLocalDay(Today() - days(daysAgo))); }
  // The first entry belongs to day 1, so entry n - 1 is the gift of ladder day n.
  void Gifts(std::vector<std::string> table) { config.economy.bonusForDay = std::move(table); }
  // Days run from 1 to 7 while the tiles are indexed from 0. The day is not checked here, and the
  // menu must be open.
  DailyBonusElement& Tile(int day) { return *daily->dailyBonuses[static_cast<std::size_t>(day - 1)].Get(); }
  int Coins() { return Game().CoinsCount(); }
};

// With yesterday stored the ladder goes one up, from 3 to 4, and wraps from 7 to 1. A gap, a
// future day or a position outside the ladder leads to day 1.
TEST_F(DailyBonusTest, ConsecutiveDaysClimbTheLadderAndAMissedDayStartsAgain) {
  struct Case {
    const char* what;
    std::optional<int> lastDaysAgo;  // none: never
    int bonusDay;
    int given;  // 0: nothing given
  };
  const Case cases[] = {
      {"yesterday after day 3", 1, 3, 4},     {"two days ago", 2, 3, 1},
      {"yesterday after day 7", 1, 7, 1},     {"today already", 0, 3, 0},
      {"first day: only recorded", {}, 0, 0}, {"a day in the future", -1, 3, 1},
      {"a stored day past 7", 1, 42, 1},      {"a negative stored day", 1, -1, 1},
  };
  // The framework calls SetUp once per test, so the loop calls it again to give each case an empty
  // profile.
  for (const Case& c : cases) {
    SetUp();
    Gifts({"coins:10", "coins:20", "coins:30", "coins:40", "coins:50", "coins:60", "coins:70"});
    Launch();
    if (c.lastDaysAgo) LastLaunch(*c.lastDaysAgo);
    prefs.SetInt("BonusDay", c.bonusDay);
    OpenMenu();
    // The day is written even when nothing is given: a first launch must leave a date for tomorrow
    // to count from, and a future date must be replaced.
    EXPECT_EQ(prefs.GetString("LastLaunchDay"), FormatLocalDay(Today())) << c.what;
    EXPECT_EQ(IsShown(menu->dailyBonusPanel), c.given > 0) << c.what;
    // Without a gift the ladder position stays exactly as stored, 3 when today was already taken.
    EXPECT_EQ(prefs.GetInt("BonusDay"), c.given > 0 ? c.given : c.bonusDay) << c.what;
    // Day n pays n times 10 coins and the profile starts at zero, so the balance tells which day
    // was paid: 40 means day 4.
    EXPECT_EQ(Coins(), c.given * 10) << c.what << ": credited with the day, not on close";
    if (c.given > 0) {
      EXPECT_EQ(daily->currentDay, c.given) << c.what;
    }
    engine.reset();
  }
}

// A date that cannot be parsed is handled like a first launch: today is recorded, nothing is
// credited, and the log says why.
TEST_F(DailyBonusTest, AnUnreadableLastDayIsReplacedByTodayWithoutAGift) {
  prefs.SetString("LastLaunchDay", "the day before");
  prefs.SetInt("BonusDay", 3);
  OpenMenu();
  EXPECT_EQ(prefs.GetString("LastLaunchDay"), FormatLocalDay(Today()));
  EXPECT_FALSE(IsShown(menu->dailyBonusPanel));
  EXPECT_TRUE(engine->log.Contains("cannot be read"));
}

TEST_F(DailyBonusTest, TheDaysCollectedShowOpenTodayFadesOpenAndTheRestStayCovered) {
  Gifts({"coins:50", "energy:5", "bonus:1:2", "coins:100", "bonus:random:3", "energy:10", "hero:random"});
  LastLaunch(1);
  // Yesterday plus position 3 makes today day 4. Tiles 1 to 3 are open, tile 4 is fading and tiles
  // 5 to 7 are covered.
  prefs.SetInt("BonusDay", 3);
  OpenMenu();
  for (int day = 1; day <= 7; ++day) {
    EXPECT_EQ(IsShown(Tile(day).lockPanel), day >= 4) << day;
    EXPECT_EQ(TextOf(Tile(day).dayText), "days_counter") << day;
    // The fixture clears the data directory, so the label shows its key and the day number has to
    // be read from the argument.
    EXPECT_EQ(Tile(day).dayText->GetUi()->argument, std::to_string(day));
  }
  EXPECT_EQ(TextOf(Tile(4).bonusText), "100");
  EXPECT_EQ(Tile(3).bonusImage->GetUi()->sprite.Name(), "icon_potion");
  EXPECT_EQ(Tile(5).bonusImage->GetUi()->sprite.Name(), "icon_treasure") << "a random item";
  EXPECT_EQ(Tile(7).bonusImage->GetUi()->sprite.Name(), "icon_treasure") << "a random hero";
  // After 50 ticks the fade is under way but the cover is still shown; after 110 in all it is
  // hidden. Tile 5 shows that the fade touches today's tile alone.
  engine->RunTicks(50);
  Node* lock = Tile(4).lockPanel->FindChild("Lock");
  EXPECT_LT(lock->GetUi()->color.a, 160) << "fading";
  EXPECT_TRUE(IsShown(Tile(4).lockPanel));
  engine->RunTicks(60);
  EXPECT_FALSE(IsShown(Tile(4).lockPanel));
  EXPECT_TRUE(IsShown(Tile(5).lockPanel));
}

TEST_F(DailyBonusTest, EachKindOfGiftIsCreditedWithTheDay) {
  struct Case {
    const char* gift;
    int coins, energy, potions, antidotes, scrolls, torches;
    const char* picture;  // today's tile once open
  };
  // An item without an amount gives 5. An unknown kind and a negative amount credit nothing, and
  // their tiles show the coins picture.
  const Case cases[] = {
      {"coins:150", 150, 0, 0, 0, 0, 0, "icon_coins"}, {"energy:7", 0, 7, 0, 0, 0, 0, "icon_energy"},
      {"bonus:3", 0, 0, 0, 0, 5, 0, "icon_scroll"},    {"bonus:2:10", 0, 0, 0, 10, 0, 0, "icon_antidote"},
      {"gems:5", 0, 0, 0, 0, 0, 0, "icon_coins"},      {"coins:-40", 0, 0, 0, 0, 0, 0, "icon_coins"},
  };
  for (const Case& c : cases) {
    SetUp();
    // The same gift stands on all seven days, so the case does not depend on which day is given.
    Gifts({c.gift, c.gift, c.gift, c.gift, c.gift, c.gift, c.gift});
    Launch();
    LastLaunch(1);
    OpenMenu();
    // A fresh profile starts with a charge of 20. The energy gift has to bring it to 27, so it is
    // added in full.
    const int charge = 20;
    EXPECT_EQ(Coins(), c.coins) << c.gift;
    EXPECT_EQ(Game().EnergyCharge(), charge + c.energy) << c.gift;
    EXPECT_EQ(Game().Bonus1Count(), c.potions) << c.gift;
    EXPECT_EQ(Game().Bonus2Count(), c.antidotes) << c.gift;
    EXPECT_EQ(Game().Bonus3Count(), c.scrolls) << c.gift;
    EXPECT_EQ(Game().Bonus4Count(), c.torches) << c.gift;
    engine->RunTicks(110);
    EXPECT_EQ(Tile(1).bonusImage->GetUi()->sprite.Name(), c.picture) << c.gift;
    // The close button shows the change of a coins or energy gift.
    daily->CloseButton();
    EXPECT_FALSE(IsShown(menu->dailyBonusPanel));
    // A gift of another kind must leave both change texts empty.
    EXPECT_EQ(TextOf(menu->addCoinsText), c.coins > 0 ? "+" + std::to_string(c.coins) : "") << c.gift;
    EXPECT_EQ(TextOf(menu->addEnergyText), c.energy > 0 ? "+" + std::to_string(c.energy) : "") << c.gift;
    engine.reset();
  }
}

TEST_F(DailyBonusTest, ARandomItemIsOneKindAndARandomHeroTheFirstNotOwned) {
  Gifts({"bonus:random:2", "hero:random", "hero:random", "hero:random", "hero:random", "hero:random", "hero:random"});
  LastLaunch(1);
  OpenMenu();
  // The kind is drawn at random, so the test checks the spread instead: one count is 2 and the
  // other three are 0.
  const int counts[] = {Game().Bonus1Count(), Game().Bonus2Count(), Game().Bonus3Count(), Game().Bonus4Count()};
  EXPECT_EQ(std::count(std::begin(counts), std::end(counts), 2), 1);
  EXPECT_EQ(std::count(std::begin(counts), std::end(counts), 0), 3);
  engine.reset();

  // Knight and Barbarian owned: the Mage comes next.
  prefs.SetInt("Hero_Knight", 1);
  prefs.SetInt("Hero_Barbarian", 1);
  time().Advance(24h);
  // The new process gets a server reading on the new date, because the device clock alone does not
  // count a day.
  time().ReadServer(time().DeviceNow());
  Launch();
  OpenMenu();
  // The checks below look at tile 2, so they make sense only if the ladder really reached day 2.
  ASSERT_EQ(prefs.GetInt("BonusDay"), 2);
  EXPECT_TRUE(IsHeroOwned(prefs, PlayerClass::Mage));
  EXPECT_FALSE(IsHeroOwned(prefs, PlayerClass::Thief));
  engine->RunTicks(110);
  EXPECT_EQ(Tile(2).bonusImage->GetUi()->sprite.Name(), "portrait_Mage");
  engine.reset();

  // All five owned: 500 coins instead, shown on today's tile.
  for (const char* hero : {"Hero_Mage", "Hero_Ranger", "Hero_Thief"}) prefs.SetInt(hero, 1);
  // No engine is running here, so the balance is decoded straight from the stored text.
  const int before = GameController::GetCryptedValueFromString(prefs.GetString("coinsCount"));
  time().Advance(24h);
  time().ReadServer(time().DeviceNow());
  Launch();
  OpenMenu();
  EXPECT_EQ(Game().CoinsCount(), before + 500);
  engine->RunTicks(110);
  // The tile shows what was really given, not the hero entry in the table.
  EXPECT_EQ(Tile(3).bonusImage->GetUi()->sprite.Name(), "icon_coins");
  EXPECT_EQ(TextOf(Tile(3).bonusText), "500");
}

TEST_F(DailyBonusTest, AKillAtAnyMomentLeavesTheDayWithItsGiftOrNeither) {
  Gifts({"bonus:4:3", "bonus:4:3", "bonus:4:3", "bonus:4:3", "bonus:4:3", "bonus:4:3", "bonus:4:3"});
  LastLaunch(1);
  prefs.SetInt("BonusDay", 2);
  // Snapshots from before this point belong to the test's own preparation and are skipped.
  const std::size_t before = prefs.commits.size();
  OpenMenu();
  // Closed at once, mid-fade: the torches are there all the same.
  daily->CloseButton();
  EXPECT_EQ(Game().Bonus4Count(), 3);
  const std::string today = FormatLocalDay(Today());
  int withDay = 0;
  // Each snapshot is what a kill at that moment would leave on disk. Day and torches must both be
  // there or both be missing, or a kill could lose the gift or pay it twice.
  for (std::size_t i = before; i < prefs.commits.size(); ++i) {
    const PreferenceMap& disk = prefs.commits[i];
    const auto day = disk.find("LastLaunchDay");
    const bool dayStored = day != disk.end() && std::get<std::string>(day->second) == today;
    const auto torches = disk.find("bonus4");
    const bool given =
        torches != disk.end() && GameController::GetCryptedValueFromString(std::get<std::string>(torches->second)) == 3;
    EXPECT_EQ(dayStored, given) << "commit " << i;
    if (dayStored) {
      EXPECT_EQ(std::get<int>(disk.at("BonusDay")), 3);
      ++withDay;
    }
  }
  // Without this the loop would also pass if the day had never been stored.
  EXPECT_GT(withDay, 0);
}

TEST_F(DailyBonusTest, OfflineANewDayWaitsWithTheDialogAndIsGivenWhenTheNetworkReturns) {
  Gifts({"coins:10", "coins:20", "coins:30", "coins:40", "coins:50", "coins:60", "coins:70"});
  LastLaunch(1);
  prefs.SetInt("BonusDay", 1);
  Launch();
  // The flag belongs to the engine, so it is set after Launch has made one and before the first
  // tick runs the check.
  engine->internetReachable = false;
  OpenMenu();
  // The check stays pending, which lets a later tick give the day without reopening the menu.
  EXPECT_TRUE(menu->checkDailyReward);
  EXPECT_TRUE(IsShown(menu->dialogPanel));
  EXPECT_EQ(TextOf(Ref<Node>(menu->dialogPanel->FindInSubtree("DialogText"))), "no_internet_daily");
  EXPECT_EQ(prefs.GetInt("BonusDay"), 1);
  engine->RunTicks(10);
  EXPECT_EQ(Coins(), 0);
  engine->internetReachable = true;
  engine->RunTicks(1);
  EXPECT_FALSE(menu->checkDailyReward);
  EXPECT_EQ(prefs.GetInt("BonusDay"), 2);
  EXPECT_EQ(Coins(), 20);
}

TEST_F(DailyBonusTest, TheDeviceClockAloneNeverCountsADay) {
  Gifts({"coins:10", "coins:20", "coins:30", "coins:40", "coins:50", "coins:60", "coins:70"});
  prefs.SetString("LastLaunchDay", FormatLocalDay(Today()));
  prefs.SetInt("BonusDay", 2);
  // No server reading in this process; the device says it is tomorrow, then the day after.
  GoOffline();
  // The engine keeps a pointer to the clock, so the clock is swapped before Launch hands it over.
  for (int ahead = 1; ahead <= 2; ++ahead) {
    time().SetDevice(kStart + std::chrono::hours(24 * ahead));
    Launch();
    OpenMenu();
    EXPECT_EQ(prefs.GetInt("BonusDay"), 2) << ahead;
    EXPECT_EQ(Coins(), 0) << ahead;
    EXPECT_FALSE(IsShown(menu->dialogPanel)) << "the network is there, only its time has not come yet";
    // The server's answer arrives: it is still the same day.
    time().ReadServer(kStart + 1h);
    engine->RunTicks(2);
    EXPECT_FALSE(menu->checkDailyReward);
    EXPECT_EQ(prefs.GetInt("BonusDay"), 2) << ahead;
    engine.reset();
    // The reading is dropped so that the second round also starts without server time.
    time().ForgetServer();
  }
}

TEST_F(DailyBonusTest, NothingRunsWhileATutorialPanelIsUpOrBeforeTheTutorials) {
  Gifts({"coins:10", "coins:20", "coins:30", "coins:40", "coins:50", "coins:60", "coins:70"});
  LastLaunch(1);
  // Without this key the menu's first tick does not run the bonus check.
  prefs.DeleteKey("SecondTutorial");
  OpenMenu();
  EXPECT_EQ(Coins(), 0);
  EXPECT_FALSE(IsShown(menu->dailyBonusPanel));
  SetShown(menu->infoPanel, true);
  // The direct call is refused while the info panel is up. The same call pays day 1 once the panel
  // is closed.
  daily->AddDailyBonus();
  EXPECT_EQ(Coins(), 0);
  SetShown(menu->infoPanel, false);
  daily->AddDailyBonus();
  EXPECT_EQ(Coins(), 10);
}

TEST_F(DailyBonusTest, GivingADaySchedulesTheNextMorningsReminder) {
  LastLaunch(1);
  OpenMenu();
  // The note is dereferenced below, so a missing one has to stop the test here.
  ASSERT_NE(DailyNote(), nullptr);
  EXPECT_EQ(DailyNote()->notification.fireTime, NextMorning(time().GetTime()));
  EXPECT_EQ(DailyNote()->notification.smallIcon, "gift_icon");
  EXPECT_EQ(Notes().On(EnergyManager::kDailyChannel), DailyNote());
}

}  // namespace
}  // namespace cw
