#pragma once

#include <optional>

#include "menus/EconomyRules.h"
#include "menus/MenuManager.h"
#include "platform/Engine.h"

namespace cw {

class DailyBonusManager;

// The energy between runs: the restore over real time from the stored anchor, the countdown to
// the next step, the energy-for-video button and the two local notifications (energy full, the
// next daily gift). It sits beside the menu controller and answers its due checks.
class EnergyManager final : public Behaviour, public MenuDueChecks {
 public:
  static constexpr const char* kAnchorKey = "TimeFromLastEnergyUpdate";
  static constexpr const char* kEnergyNotificationKey = "ScheduledAllEnergyRestoredID";
  static constexpr const char* kDailyNotificationKey = "ScheduledDailyBonusID";
  static constexpr const char* kEnergyChannel = "channel_id_all_energy_restored";
  static constexpr const char* kDailyChannel = "channel_id_daily_bonus";

  static EnergyManager* Instance();
  void Awake() override;

  // The menu's due checks.
  void CheckEnergyForTime(MenuManager& menu) override;
  void CheckDailyReward(MenuManager& menu) override;
  bool CoinsAndEnergyVideoLoaded() const override;

  // Applies what fell due, reschedules the notifications and runs the countdown.
  void CheckEnergyForTime();
  // Applies the due restore steps (the countdown runs on while the charge is below the cap).
  void AddEnergyForTime();
  // Energy-full notification, the next step being `nextStepIn` away.
  void ScheduleAllEnergyRestoredCustom(WallDuration nextStepIn);
  // The daily-gift reminder, 09:00 of the next date.
  void ScheduleDailyBonusCustom();
  // Cancels every notification, then schedules the daily-gift reminder again.
  void CancelAll();
  // After a run's start that left the charge below the cap.
  void SheduleNotification();
  void GetMoreEnergyButton();
  // What the ads layer calls once an energy video has been watched: adds the video's energy
  // through the profile and shows it; returns what was added.
  int CreditRewardedVideoEnergy();

  EnergyTuning Tuning();
  // The reward clock's now (see RewardClock).
  WallTime Now();
  // The countdown runs (the timer panel shows it).
  bool CountingDown() const { return countdown_.IsRunning(); }

  Ref<MenuManager> menu;
  Ref<DailyBonusManager> dailyBonus;

 private:
  void Restore(bool reschedule);
  Routine ShowTimerForNextAddEnergy();
  void RegisterChannels();
  int SendOn(const char* channel, const char* key, const char* titleKey, const char* textKey, const char* icon,
             WallTime fireAt, WallTime now);
  std::optional<WallTime> ReadAnchor(bool& unreadable);
  RoutineHandle countdown_;
  WallTime anchor_{};
  EnergyTuning tuning_;
};

}  // namespace cw
