#include "menus/EnergyManager.h"

#include "core/GameController.h"
#include "menus/DailyBonusManager.h"
#include "online/ADsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"

namespace cw {

namespace {

std::string Translated(std::string_view key) {
  LocalizationManager* l10n = LocalizationManager::Instance();
  return l10n != nullptr ? l10n->GetTranslatedText(key, "") : std::string(key);
}

EnergyTuning DefaultsOf(const GameController& game) {
  EnergyTuning t;
  t.frequencyHours = game.energyForTimeFrequency;
  t.multiplier = game.energyForTimeMultiplier;
  t.energyForVideo = game.energyForRewardedVideo;
  return t;
}

}  // namespace

EnergyManager* EnergyManager::Instance() { return Engine::CurrentInstance<EnergyManager>(); }

void EnergyManager::Awake() {
  if (GetEngine().ClaimInstanceOrDestroy(*this)) RegisterChannels();
}

void EnergyManager::RegisterChannels() {
  Notifications& n = GetEngine().GetNotifications();
  // Fixed identifiers: the same two channels whatever the number of notifications sent on them.
  n.RegisterChannel(
      {kEnergyChannel, "All Energy Restored Channel", NotificationImportance::high, "Generic notifications"});
  n.RegisterChannel({kDailyChannel, "Daily Bonus Channel", NotificationImportance::high, "Generic notifications"});
}

void EnergyManager::CheckEnergyForTime(MenuManager& /*menu*/) { CheckEnergyForTime(); }

void EnergyManager::CheckDailyReward(MenuManager& /*menu*/) {
  if (DailyBonusManager* daily = dailyBonus.Get()) daily->AddDailyBonus();
}

bool EnergyManager::CoinsAndEnergyVideoLoaded() const {
  return ADsManager::RewardedVideoLoaded(ADsManager::RewardType::energy);
}

EnergyTuning EnergyManager::Tuning() {
  GameController* game = GameController::Instance();
  const EnergyTuning defaults = game != nullptr ? DefaultsOf(*game) : EnergyTuning{};
  // The configured values guard against a bad data file the same way the remote ones do.
  Engine& e = GetEngine();
  EnergyTuning safe;
  const TuningLookup configured = [&](std::string_view key) -> std::optional<std::string> {
    if (key == tuning::kEnergyForTimeFrequency) return std::to_string(defaults.frequencyHours);
    if (key == tuning::kEnergyForTimeMultiplier) return std::to_string(defaults.multiplier);
    return std::to_string(defaults.energyForVideo);
  };
  safe = ReadEnergyTuning(configured, safe, e.log);
  tuning_ = ReadEnergyTuning(e.remoteTuning, safe, e.log);
  return tuning_;
}

WallTime EnergyManager::Now() { return GetEngine().RewardNow().time; }

std::optional<WallTime> EnergyManager::ReadAnchor(bool& unreadable) {
  Preferences& prefs = GetEngine().Prefs();
  unreadable = false;
  if (!prefs.HasKey(kAnchorKey)) return std::nullopt;
  auto anchor = ParseUtcTime(prefs.GetString(kAnchorKey));
  unreadable = !anchor.has_value();
  return anchor;
}

void EnergyManager::CheckEnergyForTime() { Restore(true); }

void EnergyManager::AddEnergyForTime() { Restore(false); }

// The restore, then (on a check) the notifications from the charge it left, then the countdown.
void EnergyManager::Restore(bool reschedule) {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  Engine& e = GetEngine();
  Preferences& prefs = e.Prefs();
  const EnergyTuning tuning = Tuning();
  const RewardClock::Reading reading = e.RewardNow();
  const WallTime now = reading.time;
  const int charge = game->EnergyCharge();
  const int cap = game->MaxEnergyCharge();
  int added = 0;
  bool full = charge >= cap;
  if (full) {
    // Ignored while full; gone, so that the next drop below the cap starts a fresh one.
    if (prefs.HasKey(kAnchorKey)) prefs.DeleteKey(kAnchorKey);
  } else {
    bool unreadable = false;
    const std::optional<WallTime> stored = ReadAnchor(unreadable);
    if (unreadable) {
      e.log.Warning(std::string("energy: the stored ") + kAnchorKey + " \"" + prefs.GetString(kAnchorKey) +
                    "\" cannot be read; the restore starts again from now");
    }
    const EnergyRestore r = ApplyEnergyRestore(charge, cap, stored.value_or(now), now, tuning, reading.trusted);
    {
      // The energy and the anchor it was counted from move together, or a kill would restore twice.
      PreferencesBatch batch(prefs);
      if (r.added > 0) game->EnergyCharge(r.added);
      if (!stored || r.anchorMoved) prefs.SetString(kAnchorKey, FormatUtcMillis(r.anchor));
    }
    added = r.added;
    full = r.full;
    anchor_ = r.anchor;
  }
  if (reschedule) {
    CancelAll();
    if (!full) ScheduleAllEnergyRestoredCustom(TimeToNextStep(anchor_, now, tuning));
  }
  // A countdown already running reads the new anchor and ends by itself once the charge is full.
  if (full) {
    if (MenuManager* m = menu.Get()) SetShown(m->energyResetTimerPanel, false);
  } else if (!countdown_.IsRunning()) {
    countdown_ = StartRoutine(ShowTimerForNextAddEnergy());
  }
  if (MenuManager* m = menu.Get()) m->ChangeEnergyCount(added);
}

// Reads the same clock as the restore, so a step shown as due is a step the restore gives.
Routine EnergyManager::ShowTimerForNextAddEnergy() {
  for (;;) {
    GameController* game = GameController::Instance();
    MenuManager* m = menu.Get();
    if (game == nullptr) co_return;
    if (game->EnergyCharge() >= game->MaxEnergyCharge()) {
      if (m != nullptr) SetShown(m->energyResetTimerPanel, false);
      co_return;
    }
    const WallTime now = Now();
    const WallDuration left = TimeToNextStep(anchor_, now, tuning_);
    if (left <= WallDuration::zero()) {
      AddEnergyForTime();
      continue;
    }
    if (m != nullptr) {
      if (IsShown(m->energyPanel)) SetShown(m->energyResetTimerPanel, true);
      SetText(m->energyResetTimerText, CountdownText(left));
    }
    co_await WaitRealtime(0.5);
  }
}

int EnergyManager::SendOn(const char* channel, const char* key, const char* titleKey, const char* textKey,
                          const char* icon, WallTime fireAt, WallTime now) {
  Engine& e = GetEngine();
  Notifications& n = e.GetNotifications();
  Preferences& prefs = e.Prefs();
  if (prefs.HasKey(key) && n.IsScheduled(prefs.GetInt(key))) n.Cancel(prefs.GetInt(key));
  // The system fires on the device's clock: the same distance from its now.
  const WallTime deviceFire = e.GetInternetTime().DeviceNow() + (fireAt - now);
  const int id = n.Send({Translated(titleKey), Translated(textKey), deviceFire, icon}, channel);
  prefs.SetInt(key, id);
  return id;
}

void EnergyManager::ScheduleAllEnergyRestoredCustom(WallDuration nextStepIn) {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  const int charge = game->EnergyCharge();
  const int cap = game->MaxEnergyCharge();
  if (charge >= cap) return;  // full already: nothing to announce
  const WallTime now = Now();
  SendOn(kEnergyChannel, kEnergyNotificationKey, "all_energy_notification_title", "all_energy_notification",
         "energy_icon", EnergyFullAt(charge, cap, nextStepIn, now, tuning_), now);
}

void EnergyManager::ScheduleDailyBonusCustom() {
  const WallTime now = Now();
  SendOn(kDailyChannel, kDailyNotificationKey, "daily_reward_notification_title", "daily_reward_notification",
         "gift_icon", NextMorning(now), now);
}

void EnergyManager::CancelAll() {
  GetEngine().GetNotifications().CancelAll();
  ScheduleDailyBonusCustom();
}

void EnergyManager::SheduleNotification() {
  const EnergyTuning tuning = Tuning();
  const WallTime now = Now();
  bool unreadable = false;
  const std::optional<WallTime> anchor = ReadAnchor(unreadable);
  WallDuration next = tuning.Period();
  if (anchor && *anchor != now) next = TimeToNextStep(*anchor, now, tuning);
  CancelAll();
  ScheduleAllEnergyRestoredCustom(next);
  // The charge has just dropped below the cap: the countdown shows until the level loads.
  if (anchor) {
    anchor_ = *anchor;
    if (!countdown_.IsRunning()) countdown_ = StartRoutine(ShowTimerForNextAddEnergy());
  }
}

void EnergyManager::GetMoreEnergyButton() {
  AudioManager::PlayButtonClick();
  Engine& e = GetEngine();
  GameController* game = GameController::Instance();
  e.GetAnalytics().LogEvent("GetMoreEnergyButtonPressed",
                            {{"CurrentEnergy", static_cast<long long>(game != nullptr ? game->EnergyCharge() : 0)}});
  MenuManager* m = menu.Get();
  if (e.isDevelopmentBuild) {
    CreditRewardedVideoEnergy();
    return;
  }
  if (!CoinsAndEnergyVideoLoaded() || !e.internetReachable) {
    if (m != nullptr) m->ShowDialogPanel("no_internet_connection", "Ok");
    return;
  }
  if (m != nullptr) {
    SetShown(m->getMoreCoinsVideoButton, false);
    SetShown(m->getMoreEnergyVideoButton, false);
    // The ads layer shows the video and credits it through CreditRewardedVideoEnergy.
    if (ADsManager* ads = ADsManager::Instance()) ads->ShowRewardedVideo(ADsManager::RewardType::energy);
  }
}

int EnergyManager::CreditRewardedVideoEnergy() {
  GameController* game = GameController::Instance();
  if (game == nullptr) {
    GetEngine().log.Warning("energy video: no profile to credit it to");
    return 0;
  }
  const int amount = Tuning().energyForVideo;
  game->EnergyCharge(amount);
  if (MenuManager* m = menu.Get()) m->ChangeEnergyCount(amount);
  // A charge now at the cap needs no countdown and no energy-full notification.
  CheckEnergyForTime();
  return amount;
}

}  // namespace cw
