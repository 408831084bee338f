/*
 * Decides once per calendar day whether a gift is due, credits it and presents it. Update waits
 * for the menu's request and for trusted internet time, then AddDailyBonus compares the recorded
 * date with today. When a new day has come, SetLastLaunchDay stores the day and credits the gift
 * through Credit, and GiveDailyBonus redraws the tiles and opens today's. The result of Credit
 * stays in given_, which both the tile's final picture and CloseButton read, so crediting has to
 * come before either.
 */
#include "menus/DailyBonusManager.h"

#include <algorithm>

#include "core/GameController.h"
#include "core/HeroOwnership.h"
#include "menus/EnergyManager.h"
#include "menus/MenuManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "shop/PurchasingManager.h"

namespace cw {

DailyBonusManager* DailyBonusManager::Instance() { return Engine::CurrentInstance<DailyBonusManager>(); }

void DailyBonusManager::Awake() {
  if (GetEngine().ClaimInstanceOrDestroy(*this)) WantUpdates();
}

void DailyBonusManager::Update() {
  MenuManager* m = menu.Get();
  if (m == nullptr || !m->checkDailyReward) return;
  Engine& e = GetEngine();
  // Until both conditions hold the request stays set, so the check is tried again on a later
  // frame.
  if (!e.internetReachable || !e.GetInternetTime().IsTrusted()) return;
  // Cleared before the call, because AddDailyBonus may set it again to ask for a retry; clearing
  // it afterwards would lose that.
  m->checkDailyReward = false;
  AddDailyBonus();
}

void DailyBonusManager::AddDailyBonus() {
  MenuManager* m = menu.Get();
  if (m == nullptr) return;
  if (IsShown(m->infoPanel)) return;
  Engine& e = GetEngine();
  Preferences& prefs = e.Prefs();
  const InternetTime& time = e.GetInternetTime();
  std::optional<std::chrono::sys_days> stored;
  // stored is empty both when no date was recorded and when the recorded one cannot be parsed. The
  // HasKey test further down tells the two apart.
  if (prefs.HasKey(kLastLaunchDayKey)) stored = ParseLocalDay(prefs.GetString(kLastLaunchDayKey));
  const auto trusted = time.TrustedNow();
  if (!e.internetReachable || !trusted) {
    // A day is counted only on the server's time: the device's clock would hand out a gift for
    // every change of its date. Nothing can be due on the date already recorded.
    if (stored && *stored == LocalDay(time.DeviceNow())) return;
    // Hands the check back to Update, which repeats it once the time is trusted. The dialog
    // appears only when there is no connection; a reachable network with untrusted time waits
    // silently.
    m->checkDailyReward = true;
    if (!e.internetReachable) m->ShowDialogPanel("no_internet_daily", "Ok");
    return;
  }
  const std::chrono::sys_days today = LocalDay(*trusted);
  if (!prefs.HasKey(kLastLaunchDayKey)) {
    prefs.SetString(kLastLaunchDayKey, FormatLocalDay(today));  // the first day only records the date
    return;
  }
  if (!stored) {
    e.log.Warning(std::string("daily bonus: the stored ") + kLastLaunchDayKey + " \"" +
                  prefs.GetString(kLastLaunchDayKey) + "\" cannot be read; today is recorded without a gift");
    prefs.SetString(kLastLaunchDayKey, FormatLocalDay(today));
    return;
  }
  if (*stored == today) return;
  const int bonusDay = prefs.GetInt(kBonusDayKey, 0);
  // An out-of-range value is only logged here and still passed to NextBonusDay; SetLastLaunchDay
  // brings the resulting day into 1 to 7.
  if (bonusDay < 0 || bonusDay > 7) {
    e.log.Warning("daily bonus: the stored " + std::string(kBonusDayKey) + " " + std::to_string(bonusDay) +
                  " is no day of the week's ladder; it counts as none");
  }
  SetLastLaunchDay(NextBonusDay(*stored, today, bonusDay));
}

// Returns what was really given, which can differ from the description: the drawn item, the chosen
// hero, or coins in place of a hero. Without a GameController nothing is credited and only the
// parsed gift is filled in, so the coins and energy amounts that callers test stay unset.
DailyBonusManager::Given DailyBonusManager::Credit(const std::string& description) {
  Engine& e = GetEngine();
  Given g;
  g.gift = ParseDailyGift(description);
  if (!g.gift.problem.empty()) e.log.Warning("daily bonus: the gift \"" + description + "\" " + g.gift.problem);
  GameController* game = GameController::Instance();
  if (game == nullptr) {
    e.log.Warning("daily bonus: no profile to credit the gift to");
    return g;
  }
  switch (g.gift.type) {
    case DailyGift::Type::coins:
      g.coins = g.gift.amount;
      game->CoinsCount(g.coins);
      break;
    case DailyGift::Type::energy:
      g.energy = g.gift.amount;
      game->EnergyCharge(g.energy);
      break;
    case DailyGift::Type::bonus: {
      // The item is recorded in g so that today's tile can show the one that was drawn.
      g.item = g.gift.item >= 1 ? g.gift.item : e.random.Range(0, 3) + 1;
      const int count = g.gift.amount;
      if (g.item == 1) game->Bonus1Count(count);
      if (g.item == 2) game->Bonus2Count(count);
      if (g.item == 3) game->Bonus3Count(count);
      if (g.item == 4) game->Bonus4Count(count);
      break;
    }
    case DailyGift::Type::hero: {
      std::optional<PlayerClass> hero = g.gift.hero;
      if (!hero) {
        // Takes the first hero in this order who is not owned yet: with Knight and Barbarian
        // owned, it is Mage. A gift that names its hero skips the search.
        for (PlayerClass h : {PlayerClass::Knight, PlayerClass::Barbarian, PlayerClass::Mage, PlayerClass::Thief,
                              PlayerClass::Ranger}) {
          if (!IsHeroOwned(e.Prefs(), h)) {
            hero = h;
            break;
          }
        }
      }
      if (!hero) {
        // Every hero is owned already: coins instead.
        g.coins = 500;
        // The gift's type is still hero, so this flag is what tells GiveDailyBonus to show the
        // coin picture and the amount.
        g.coinsInsteadOfHero = true;
        game->CoinsCount(g.coins);
        break;
      }
      g.hero = hero;
      const std::string feature = HeroFeatureId(*hero) + ":Ever";
      if (PurchasingManager* shop = PurchasingManager::Instance()) {
        shop->EnableFeature(feature);
      } else {
        // Without a shop the preference is set directly, under the feature id without the ":Ever"
        // suffix.
        e.Prefs().SetInt(HeroFeatureId(*hero), 1);
      }
      break;
    }
    case DailyGift::Type::none:
      break;
  }
  return g;
}

void DailyBonusManager::SetLastLaunchDay(int day) {
  Engine& e = GetEngine();
  Preferences& prefs = e.Prefs();
  // The wrap has to come before the clamp: 8 starts the week again at 1, whereas clamping first
  // would turn it into 7 and repeat the last day.
  if (day == 8) day = 1;
  day = std::clamp(day, 1, 7);
  const auto trusted = e.GetInternetTime().TrustedNow();
  const std::chrono::sys_days today = LocalDay(trusted ? *trusted : e.GetInternetTime().DeviceNow());
  GameController* game = GameController::Instance();
  const std::string description =
      game != nullptr && static_cast<std::size_t>(day - 1) < game->bonusForDay.size() ? game->bonusForDay[day - 1] : "";
  {
    // The day and its gift are stored together: closing the panel mid-fade or a kill at any
    // moment either gives the day with its gift or leaves both for the next check.
    PreferencesBatch batch(prefs);
    prefs.SetString(kLastLaunchDayKey, FormatLocalDay(today));
    prefs.SetInt(kBonusDayKey, day);
    given_ = Credit(description);
  }
  // A new gift has been credited, so the next CloseButton may pass its amounts to the menu again.
  labelsShown_ = false;
  // More energy moves the countdown and the energy-full notification.
  if (given_->energy > 0) {
    if (EnergyManager* energy = EnergyManager::Instance()) energy->CheckEnergyForTime();
  }
  SetShown(dailyBonusPanel, true);
  GiveDailyBonus(day);
}

void DailyBonusManager::GiveDailyBonus(int day) {
  Engine& e = GetEngine();
  currentDay = std::clamp(day, 1, 7);
  GameController* game = GameController::Instance();
  // SetLastLaunchDay has already stored today's number, so on day 3 SetBonus opens the first two
  // tiles and keeps the third covered for the fade below.
  const int bonusDay = e.Prefs().GetInt(kBonusDayKey, 0);
  for (std::size_t i = 0; i < dailyBonuses.size(); ++i) {
    DailyBonusElement* tile = dailyBonuses[i].Get();
    if (tile == nullptr) continue;
    const bool known = game != nullptr && i < game->bonusForDay.size();
    tile->SetBonus(known ? game->bonusForDay[i] : "", bonusDay);
  }
  e.GetAnalytics().LogEvent("GiveDayliBonus", {{"day", static_cast<long long>(currentDay)}});
  // currentDay is at least 1 after the clamp, so the subtraction cannot go negative before the
  // unsigned cast.
  if (static_cast<std::size_t>(currentDay - 1) < dailyBonuses.size()) {
    if (DailyBonusElement* today = dailyBonuses[static_cast<std::size_t>(currentDay - 1)].Get()) {
      // Once open, today's tile shows what the gift turned out to be.
      std::string picture, amount;
      // For plain coins or energy no branch applies and both strings stay empty, so the tile keeps
      // the picture and number SetBonus drew.
      if (given_ && given_->coinsInsteadOfHero) {
        picture = today->coinsSprite;
        amount = std::to_string(given_->coins);
      } else if (given_ && given_->hero) {
        picture = today->HeroPicture(given_->hero);
      } else if (given_ && given_->item > 0) {
        picture = today->ItemPicture(given_->item);
      }
      today->ActivateBonus(picture, amount);
    }
  }
  if (EnergyManager* energy = EnergyManager::Instance()) energy->ScheduleDailyBonusCustom();
}

void DailyBonusManager::CloseButton() {
  AudioManager::PlayButtonClick();
  MenuManager* m = menu.Get();
  // The gift was credited when the day was stored; here its amounts only go to the menu.
  // labelsShown_ stops a second press from passing them twice, and it stays false while there is
  // no menu to receive them.
  if (given_ && !labelsShown_ && m != nullptr) {
    labelsShown_ = true;
    if (given_->coins > 0) m->ChangeCoinsCount(given_->coins);
    if (given_->energy > 0) m->ChangeEnergyCount(given_->energy);
  }
  SetShown(dailyBonusPanel, false);
}

}  // namespace cw
