/*
 * Converts game modes and hero classes to and from their names through tables indexed by enum
 * value, so each table's order must match the integers in GameTypes.h.
 */
#include "core/GameTypes.h"

#include <array>

namespace cw {

namespace {
constexpr std::array<std::string_view, 3> kModeNames{"Hard", "Medium", "Easy"};
constexpr std::array<std::string_view, kPlayerClassCount> kClassNames{"Warrior",   "Mage",   "Ranger",
                                                                      "Barbarian", "Knight", "Thief"};
}  // namespace

std::string_view GameModeName(GameMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  // A value outside 0..2 reads as Easy; a negative one wraps to a huge index and ends here too.
  return i < kModeNames.size() ? kModeNames[i] : "Easy";
}

std::optional<GameMode> GameModeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    // Matching is exact: "Medium" gives 1, "medium" nothing.
    if (kModeNames[i] == name) return static_cast<GameMode>(i);
  }
  return std::nullopt;
}

std::optional<PlayerClass> PlayerClassFromName(std::string_view name) {
  for (std::size_t i = 0; i < kClassNames.size(); ++i) {
    if (kClassNames[i] == name) return static_cast<PlayerClass>(i);
  }
  return std::nullopt;
}

std::string PlayerClassNameList() {
  std::string list;
  for (const std::string_view name : kClassNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

}  // namespace cw
