#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// What one feature string ("Coins:500", "Bonus:2:10", "Energy:Ever", "Hero_Mage:Ever") grants.
// The shop's items, the daily gifts and the data files all speak it.
struct FeatureGrant {
  enum class Kind { Hero, Bonus, Energy, Coins };
  Kind kind = Kind::Coins;
  std::string id;     // the identifier as written (the hero's flag for Kind::Hero)
  std::string value;  // the second field as written
  int bonusKind = 0;  // 1 potion, 2 antidote, 3 scroll, 4 torch (Kind::Bonus)
  int amount = 0;     // items, energy or coins
};

struct ParsedFeature {
  std::optional<FeatureGrant> grant;
  std::string error;  // the log line when grant is empty
};

// Energy:Ever stands for energy without end.
inline constexpr int kEnergyForEver = 1000000;

// Fields at ":" (each trimmed): identifier, value, and a count read only when there are exactly three.
// Numbers are non-negative decimal integers: a feature only ever grants.
ParsedFeature ParseFeature(std::string_view featureString);

// The entries of a feature list at "," (each trimmed; the empty list has none).
std::vector<std::string> SplitFeatureList(std::string_view list);

std::string_view TrimBlanks(std::string_view text);

}  // namespace cw
