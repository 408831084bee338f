// The energy between runs on the menu: the restore from the anchor, the countdown, the
// notifications, the clock moved by hand, the remote values and the video's energy.
#include <gtest/gtest.h>

#include "menus/EconomyFixture.h"

namespace cw {
namespace {

using EnergyTest = EconomyFixture;

TEST_F(EnergyTest, EnteringTheMenuAppliesWhatFellDueAndCountsDownToTheNextStep) {
  remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "2"}};
  struct Case {
    const char* what;
    int charge;
    std::chrono::minutes anchorAgo;
    int after;
    std::optional<std::chrono::minutes> anchorAgoAfter;  // none: no anchor kept
    const char* countdown;                               // null: hidden
    std::optional<std::chrono::minutes> fullIn;          // the energy-full notification; none: none
  };
  const Case cases[] = {
      {"3.5 steps", 10, 210min, 16, 30min, "30:00", 90min},
      {"capped at 20", 17, 210min, 20, 0min, nullptr, std::nullopt},
      {"not yet a step", 10, 24min, 10, 24min, "36:00", 36min + 4h},
      {"above the cap", 25, 210min, 25, std::nullopt, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SetUp();
    Launch();
    SetCharge(c.charge);
    SetAnchorAgo(c.anchorAgo);
    OpenMenu();
    EXPECT_EQ(Game().EnergyCharge(), c.after) << c.what;
    EXPECT_EQ(TextOf(menu->energyText), std::to_string(c.after) + "/20") << c.what;
    EXPECT_EQ(TextOf(menu->addEnergyText), c.after > c.charge ? "+" + std::to_string(c.after - c.charge) : "")
        << c.what;
    if (c.anchorAgoAfter) {
      EXPECT_EQ(Anchor(), time().GetTime() - *c.anchorAgoAfter) << c.what;
    } else {
      EXPECT_FALSE(prefs.HasKey(EnergyManager::kAnchorKey)) << c.what;
    }
    EXPECT_EQ(IsShown(menu->energyResetTimerPanel), c.countdown != nullptr) << c.what;
    // A countdown that has read the clock once starts at the whole minutes left.
    if (c.countdown != nullptr) {
      EXPECT_EQ(TextOf(menu->energyResetTimerText), c.countdown) << c.what;
    }
    // Counted from the charge the restore left, not the one before it.
    if (c.fullIn) {
      ASSERT_NE(EnergyNote(), nullptr) << c.what;
      EXPECT_EQ(EnergyNote()->notification.fireTime, time().DeviceNow() + *c.fullIn) << c.what;
      EXPECT_TRUE(Notes().IsScheduled(prefs.GetInt(EnergyManager::kEnergyNotificationKey))) << c.what;
    } else {
      EXPECT_EQ(EnergyNote(), nullptr) << c.what;
    }
    ASSERT_NE(DailyNote(), nullptr) << c.what;
    EXPECT_EQ(DailyNote()->notification.title, "daily_reward_notification_title");
    engine.reset();
  }
}

TEST_F(EnergyTest, TheCountdownRunsOutIntoAStepOnTheSameClockAndStopsWhenFull) {
  remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "2"}};
  SetCharge(16);
  SetAnchorAgo(24min);
  OpenMenu();
  Pass(35min, 31);
  EXPECT_EQ(TextOf(menu->energyResetTimerText), "01:00");
  EXPECT_EQ(Game().EnergyCharge(), 16);
  // Due: one step, and the countdown goes on from the step's own end, not from now.
  Pass(1min + 10s, 31);
  EXPECT_EQ(Game().EnergyCharge(), 18);
  EXPECT_EQ(TextOf(menu->addEnergyText), "+2");
  EXPECT_EQ(TextOf(menu->energyResetTimerText), "59:50");
  EXPECT_TRUE(energy->CountingDown());
  Pass(1h, 31);
  EXPECT_EQ(Game().EnergyCharge(), 20);
  EXPECT_FALSE(IsShown(menu->energyResetTimerPanel));
  Pass(1min, 31);
  EXPECT_FALSE(energy->CountingDown());
  EXPECT_EQ(Game().EnergyCharge(), 20);
}

TEST_F(EnergyTest, MovingTheDeviceClockNeitherGivesNorTakesEnergy) {
  remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "1"}};
  struct Case {
    const char* what;
    bool online;                        // the new process reads the server
    std::chrono::hours deviceMoved;     // while the game was closed
    std::chrono::hours realTimePassed;  // ... and the real time that passed meanwhile
    int after;
    int afterAnHourOpen;  // offline: energy comes only as fast as the monotonic clock runs
  };
  const Case cases[] = {
      {"online, clock forward", true, 5h, 0h, 10, 11},
      {"online, clock back", true, -5h, 0h, 10, 11},
      {"online, real time", true, 0h, 3h, 13, 14},
      {"offline, clock forward", false, 5h, 0h, 10, 11},
      // Behind the anchor until the clock is right again; the anchor is not moved back either,
      // so setting the clock right afterwards gives nothing extra.
      {"offline, clock back", false, -5h, 0h, 10, 10},
  };
  for (const Case& c : cases) {
    SetUp();
    remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "1"}};
    SetCharge(10);
    SetAnchorAgo(10min);
    OpenMenu();
    ASSERT_EQ(Game().EnergyCharge(), 10);
    const std::optional<WallTime> anchor = Anchor();
    engine.reset();
    // The game is closed; the player sets the clock; the game starts again.
    time().Advance(c.realTimePassed);
    const WallTime real = time().DeviceNow();
    time().SetDevice(real + c.deviceMoved);
    if (!c.online) GoOffline();
    if (c.online) time().ReadServer(real);
    Launch();
    OpenMenu();
    EXPECT_EQ(Game().EnergyCharge(), c.after) << c.what;
    if (c.after == 10) {
      EXPECT_EQ(Anchor(), anchor) << c.what;
    }
    Pass(65min, 31);
    EXPECT_EQ(Game().EnergyCharge(), c.afterAnHourOpen) << c.what;
    engine.reset();
  }
}

TEST_F(EnergyTest, AnOfflineClockSetBackWhileTheMenuIsOpenStopsTheRestoreUntilItCatchesUp) {
  remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "1"}};
  GoOffline();
  SetCharge(10);
  OpenMenu();
  ASSERT_TRUE(Anchor().has_value()) << "a charge below the cap always has an anchor";
  time().SetDevice(time().DeviceNow() - 3h);
  Pass(2h, 31);
  EXPECT_EQ(Game().EnergyCharge(), 10) << "never negative steps";
  EXPECT_EQ(TextOf(menu->energyResetTimerText), "60:00");
  Pass(2h, 31);
  EXPECT_EQ(Game().EnergyCharge(), 11);
}

TEST_F(EnergyTest, RemoteValuesOfZeroOrGarbageFallBackToTheDataWithALogLine) {
  for (const char* bad : {"0", "-2", "abc", ""}) {
    SetUp();
    remote = {{"param_EnergyForTimeFrequency", bad}, {"param_EnergyForTimeMultiplier", bad}};
    Launch();
    SetCharge(10);
    SetAnchorAgo(31min);
    OpenMenu();
    // The data's values: a step of a quarter hour, one energy each.
    EXPECT_EQ(Game().EnergyCharge(), 12) << bad;
    if (std::string(bad).empty()) {
      EXPECT_EQ(engine->log.Count("is not usable"), 0U) << "an empty value is no value";
    } else {
      EXPECT_GE(engine->log.Count("param_EnergyForTimeFrequency = \"" + std::string(bad) + "\" is not usable"), 1U);
      EXPECT_GE(engine->log.Count("param_EnergyForTimeMultiplier"), 1U);
    }
    engine.reset();
  }
}

TEST_F(EnergyTest, AnUnreadableAnchorRestoresNothingAndStartsAFreshOne) {
  SetCharge(10);
  prefs.SetString(EnergyManager::kAnchorKey, "last tuesday");
  OpenMenu();
  EXPECT_EQ(Game().EnergyCharge(), 10);
  EXPECT_EQ(Anchor(), time().GetTime());
  EXPECT_TRUE(engine->log.Contains("cannot be read"));
}

TEST_F(EnergyTest, ChecksOnEveryFocusKeepOneNotificationEachOnTwoChannels) {
  SetCharge(12);
  SetAnchorAgo(5min);
  OpenMenu();
  const int first = prefs.GetInt(EnergyManager::kEnergyNotificationKey);
  for (int i = 0; i < 3; ++i) {
    menu->OnFocus(false);
    Pass(1min);
    menu->OnFocus(true);
  }
  EXPECT_FALSE(Notes().IsScheduled(first));
  EXPECT_TRUE(Notes().IsScheduled(prefs.GetInt(EnergyManager::kEnergyNotificationKey)));
  EXPECT_TRUE(Notes().IsScheduled(prefs.GetInt(EnergyManager::kDailyNotificationKey)));
  EXPECT_EQ(Notes().scheduled.size(), 2U);
  ASSERT_EQ(Notes().channels.size(), 2U);
  EXPECT_EQ(Notes().channels[0].name, "All Energy Restored Channel");
  EXPECT_EQ(Notes().channels[1].name, "Daily Bonus Channel");
  EXPECT_EQ(Notes().registrations, 2) << "registered once, not with every notification";
}

TEST_F(EnergyTest, ARunStartedOnAFullChargeAnnouncesFullEnergyOneStepLater) {
  remote = {{"param_EnergyForTimeFrequency", "2"}, {"param_EnergyForTimeMultiplier", "5"}};
  OpenMenu();
  ASSERT_EQ(Game().EnergyCharge(), 20);
  StartRun(5);
  EXPECT_EQ(Game().EnergyCharge(), 15);
  EXPECT_EQ(Anchor(), time().GetTime());
  ASSERT_NE(EnergyNote(), nullptr);
  EXPECT_EQ(EnergyNote()->notification.fireTime, time().DeviceNow() + 2h);
  EXPECT_EQ(TextOf(menu->energyResetTimerText), "120:00") << "counting down until the level loads";
  EXPECT_TRUE(IsShown(menu->energyResetTimerPanel));
}

TEST_F(EnergyTest, ANotificationFiresOnTheDeviceClockAtTheTrustedDistance) {
  remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "1"}};
  time().SetDevice(kStart + 7h);  // the device runs seven hours ahead of the server
  SetCharge(19);
  SetAnchorAgo(45min);
  OpenMenu();
  ASSERT_NE(EnergyNote(), nullptr);
  EXPECT_EQ(EnergyNote()->notification.fireTime, kStart + 7h + 15min);
}

TEST_F(EnergyTest, TheVideoButtonsFollowTheVideoAndItsEnergyComesThroughTheProfile) {
  SetCharge(18);
  SetAnchorAgo(1min);
  OpenMenu();
  EXPECT_FALSE(IsShown(menu->getMoreEnergyVideoButton)) << "no video is loaded";
  menu->GetMoreEnergyButton();
  EXPECT_TRUE(IsShown(menu->dialogPanel));
  EXPECT_EQ(TextOf(Ref<Node>(menu->dialogPanel->FindInSubtree("DialogText"))), "no_internet_connection");
  EXPECT_EQ(Game().EnergyCharge(), 18);

  remote = {{"param_EnergyForRewardedVideo", "4"}};
  EXPECT_EQ(energy->CreditRewardedVideoEnergy(), 4);
  EXPECT_EQ(Game().EnergyCharge(), 22);
  EXPECT_EQ(TextOf(menu->energyText), "22/20");
  EXPECT_FALSE(IsShown(menu->energyResetTimerPanel));
  EXPECT_EQ(EnergyNote(), nullptr) << "full: nothing to announce";
  EXPECT_EQ(prefs.GetString("energyCharge"), "0,18,4") << "added through the profile's setter";
}

TEST_F(EnergyTest, AChargeAboveTheCapThatDropsBelowItStartsAFreshAnchor) {
  remote = {{"param_EnergyForTimeFrequency", "1"}, {"param_EnergyForTimeMultiplier", "1"}};
  SetCharge(24);
  SetAnchorAgo(30h);  // stale, from long before the charge went above the cap
  OpenMenu();
  StartRun(6);
  EXPECT_EQ(Game().EnergyCharge(), 18);
  EXPECT_EQ(Anchor(), time().GetTime());
}

}  // namespace
}  // namespace cw
