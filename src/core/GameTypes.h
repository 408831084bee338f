#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw {

// Stored and compared as these integers.
enum class GameMode { Hard = 0, Medium = 1, Easy = 2 };
enum class PlayerClass { Warrior = 0, Mage = 1, Ranger = 2, Barbarian = 3, Knight = 4, Thief = 5 };
enum class Quality { low = 0, high = 1 };  // NOLINT(readability-identifier-naming): the stored names

inline constexpr int kPlayerClassCount = 6;

std::string_view GameModeName(GameMode mode);
std::optional<GameMode> GameModeFromName(std::string_view name);
std::optional<PlayerClass> PlayerClassFromName(std::string_view name);
// "Warrior, Mage, Ranger, Barbarian, Knight, Thief" for help texts and messages.
std::string PlayerClassNameList();

}  // namespace cw
