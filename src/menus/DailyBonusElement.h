#pragma once

#include <optional>
#include <string>
#include <vector>

#include "menus/EconomyRules.h"
#include "platform/Engine.h"

namespace cw {

// One day's tile of the daily-bonus panel: its label, the gift's picture and amount, and the lock
// cover of a day not yet reached, which fades open on today's tile.
class DailyBonusElement final : public Behaviour {
 public:
  // Shows the gift `value` on this tile; the days before `bonusDay` show open.
  void SetBonus(const std::string& value, int bonusDay);
  // Today's cover fades over 101 frames, then today's picture shows what was given (the item
  // drawn, the hero unlocked, or the coins given when every hero was owned).
  Routine UnlockAnimation(std::string givenPicture, std::string givenAmount);
  void ActivateBonus(const std::string& givenPicture = "", const std::string& givenAmount = "");
  // This tile's picture of item 1-4 (0: the random item) and of a hero (none: the random hero).
  const std::string& ItemPicture(int item) const;
  const std::string& HeroPicture(std::optional<PlayerClass> hero) const;

  Ref<Node> dayText, bonusText, anotherBonusText, bonusImage, lockPanel;
  std::vector<std::string> bonusSprites;  // items 1-4, then the random item
  std::string coinsSprite, energySprite;
  std::vector<std::string> heroSprites;  // Mage, Ranger, Barbarian, Knight, Thief, then the random hero
  std::string bonus;
  int dayIndex = 0;

 private:
  void ShowPicture(const std::string& sprite);
};

}  // namespace cw
