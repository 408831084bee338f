#pragma once

#include <optional>
#include <string>
#include <vector>

#include "menus/DailyBonusElement.h"
#include "menus/EconomyRules.h"
#include "platform/Engine.h"

namespace cw {

class MenuManager;

// The daily bonus: the menu's daily check (a new calendar day that directly follows the last one
// climbs the seven-day ladder, a missed day starts again at day 1), the panel of seven tiles that
// presents the day's gift, and its crediting. The day is counted only on the server's time.
class DailyBonusManager final : public Behaviour {
 public:
  static constexpr const char* kLastLaunchDayKey = "LastLaunchDay";
  static constexpr const char* kBonusDayKey = "BonusDay";

  // What today's gift turned out to be once credited: a random item or hero resolved.
  struct Given {
    DailyGift gift;
    int item = 0;                     // the kind of item given, 1-4
    std::optional<PlayerClass> hero;  // the hero unlocked
    int coins = 0;                    // coins given (also instead of a hero when all are owned)
    int energy = 0;
    bool coinsInsteadOfHero = false;
  };

  static DailyBonusManager* Instance();
  void Awake() override;
  // The retry of a check that waited for the network.
  void Update() override;

  // The daily check (menu start, regained focus, the network back).
  void AddDailyBonus();
  // Records today and gives the gift of `day` (8 wraps to 1) in one commit, then presents it.
  void SetLastLaunchDay(int day);
  // Fills the seven tiles, fades today's cover and schedules the next reminder.
  void GiveDailyBonus(int day);
  // The panel's close button: shows the change labels of a coins or energy gift and hides the panel.
  void CloseButton();

  Ref<MenuManager> menu;
  Ref<Node> dailyBonusPanel;
  std::vector<Ref<DailyBonusElement>> dailyBonuses;
  int currentDay = 0;
  // What the last gift of this menu visit was (tests and the close button read it).
  const std::optional<Given>& LastGiven() const { return given_; }

 private:
  Given Credit(const std::string& description);
  std::optional<Given> given_;
  bool labelsShown_ = true;
};

}  // namespace cw
