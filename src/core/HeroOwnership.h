#pragma once

#include <string>

#include "core/GameTypes.h"
#include "platform/Preferences.h"

namespace cw {

// The stored feature flag that owns a hero ("Hero_Mage" ...); the Warrior has none.
inline std::string HeroFeatureId(PlayerClass hero) {
  switch (hero) {
    case PlayerClass::Mage:
      return "Hero_Mage";
    case PlayerClass::Ranger:
      return "Hero_Ranger";
    case PlayerClass::Barbarian:
      return "Hero_Barbarian";
    case PlayerClass::Knight:
      return "Hero_Knight";
    case PlayerClass::Thief:
      return "Hero_Thief";
    case PlayerClass::Warrior:
      break;
  }
  return "";
}

// The Warrior is always owned; any other hero once its flag is stored non-zero.
// A value outside the roster is owned by nobody.
inline bool IsHeroOwned(const Preferences& prefs, PlayerClass hero) {
  if (hero == PlayerClass::Warrior) return true;
  const std::string id = HeroFeatureId(hero);
  return !id.empty() && prefs.GetInt(id, 0) != 0;
}

}  // namespace cw
